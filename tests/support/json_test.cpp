#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/json.h"

namespace quv {
namespace {

// The bytes below are what readers of quvdiag-cli and of the form dump receive: an update of the
// JSON library that changes any of them fails here.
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
        {"</script>", R"("</script>")"},
        // Line and paragraph separators, a character beyond the BMP, the last of the BMP.
        {"\xe2\x80\xa8\xe2\x80\xa9", "\"\xe2\x80\xa8\xe2\x80\xa9\""},
        {"\xf0\x9f\x98\x80 \xef\xbf\xbf", "\"\xf0\x9f\x98\x80 \xef\xbf\xbf\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.out;
}

// A name typed into a script or a path need not be UTF-8: such bytes are written as they are,
// neither replaced nor dropped, and the text around them is still escaped.
TEST(JsonString, BytesThatAreNoUtf8AreWrittenAsTheyAre)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xff", "\"\xff\""},
        {"\xc3", "\"\xc3\""},                          // a sequence cut at its end
        {"a\xe2\x82z", "\"a\xe2\x82z\""},              // cut in the middle
        {"\xed\xa0\x80", "\"\xed\xa0\x80\""},          // an encoded surrogate
        {"\xc0\xaf", "\"\xc0\xaf\""},                  // an overlong '/'
        {"\xf4\x90\x80\x80", "\"\xf4\x90\x80\x80\""},  // beyond U+10FFFF
        {"Gr\xfc\xdf" "e", "\"Gr\xfc\xdf" "e\""},      // Latin-1, not decoded
        {"\"\xff\\\x01\xc3\xa4\n", "\"\\\"\xff\\\\\\u0001\xc3\xa4\\n\""},
        {std::string("\xfe\0", 2), "\"\xfe\\u0000\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.out;

    JsonWriter w;
    w.beginObject().key("dump \xff\"").value("\x80\t").endObject();
    EXPECT_EQ(w.str(), "{\"dump \xff\\\"\":\"\x80\\t\"}");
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
        {-0.1, "-0.1"},
        {-1.5, "-1.5"},
        {8.25, "8.25"},                            // a font size
        {30200.0 / 3.0, "10066.6666666667"},       // a zoomed position in twips
        {0.0001, "0.0001"},
        {1e-5, "1e-05"},
        {1e-300, "1e-300"},
        // Rounded to 15 digits a number can become whole: then it is written as one.
        {0.9999999999999999, "1"},
        {2.0000000000000004, "2"},
        {100000000000000.5, "100000000000000"},
        {999999999999999.5, "1e+15"},
        {-999999999999999.0, "-999999999999999"},
        {-1e15, "-1e+15"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {std::numeric_limits<double>::max(), "1.79769313486232e+308"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {1e300, "1e+300"},
        {5e-324, "4.94065645841247e-324"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {-std::nan(""), "null"},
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
