#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/json.h"

namespace quv {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndEveryControlCharacter)
{
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\DOV\\x.ini", R"("C:\\DOV\\x.ini")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"\b\f", R"("\b\f")"},
        {std::string("nul\0here", 8), R"("nul\u0000here")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        // DEL and everything from 0x20 up is written as it is, UTF-8 included.
        {"\x7f", "\"\x7f\""},
        {"Stra\xc3\x9f" "e \xe2\x82\xac", "\"Stra\xc3\x9f" "e \xe2\x82\xac\""},
        {"/", R"("/")"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.out;
}

TEST(JsonWriter, NumbersAreWrittenExactlyAndNonFiniteOnesAsNull)
{
    const auto one = [](auto v) { return JsonWriter().value(v).str(); };
    EXPECT_EQ(one(int64_t{0}), "0");
    EXPECT_EQ(one(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(one(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(one(int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(one(int16_t{-32768}), "-32768");
    EXPECT_EQ(one(uint8_t{255}), "255") << "a byte is a number, not a character";
    EXPECT_EQ(one(true), "true");
    EXPECT_EQ(one(false), "false");

    struct Case {
        double in;
        const char* out;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {3.0, "3"},
        {-7800.0, "-7800"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {1e300, "1e+300"},
        {5e-324, "4.94065645841247e-324"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(one(c.in), c.out) << c.out;
}

TEST(JsonWriter, NestsObjectsAndArraysWithCommasOnlyBetweenMembers)
{
    JsonWriter w;
    w.beginObject();
    w.key("Kind").value("Grid");
    w.key("Rows").beginArray();
    w.beginObject().key("Text").value("a").key("Width").value(int32_t{10}).endObject();
    w.beginArray().endArray();
    w.beginObject().endObject();
    w.null();
    w.endArray();
    w.key("Empty").beginObject().endObject();
    w.key("Raw").raw(R"({"x":[1,2]})");
    w.key("Last").value(2.5);
    w.endObject();
    EXPECT_EQ(w.str(), R"({"Kind":"Grid","Rows":[{"Text":"a","Width":10},[],{},null],"Empty":{},"Raw":{"x":[1,2]},"Last":2.5})");
}

TEST(JsonWriter, KeysAreEscapedAsStrings)
{
    JsonWriter w;
    w.beginObject().key("QuvDiagNode(2).\"Shape1\"").value("\t").key("").value(int64_t{1}).endObject();
    EXPECT_EQ(w.str(), R"({"QuvDiagNode(2).\"Shape1\"":"\t","":1})");
}

}  // namespace
}  // namespace quv
