#include <gtest/gtest.h>

#include "support/text.h"

namespace quv {
namespace {

TEST(CutAtNul, CutsAtTheFirstNul)
{
    // The explicit length 8 keeps the embedded NULs; built from the pointer alone, the string
    // would already end after "abc".
    EXPECT_EQ(CutAtNul(std::string("abc\0def\0", 8)), "abc");
    EXPECT_EQ(CutAtNul("abc"), "abc");
    EXPECT_EQ(CutAtNul(std::string("\0x", 2)), "");
}

TEST(ReplaceAll, Cases)
{
    struct Case { const char* text; const char* find; const char* repl; const char* out; };
    const Case cases[] = {
        {"DOVPATH\\icons", "DOVPATH", "C:\\DOV", "C:\\DOV\\icons"},
        {"a-b-c", "-", "+", "a+b+c"},
        {"abc", "", "x", "abc"},            // empty find
        {"aXa", "a", "aa", "aXa"},          // the replacement contains what is searched for
        {"aabb", "ab", "", ""},             // searching again from the start meets new occurrences
        {"none", "zz", "y", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.find, c.repl), c.out) << c.text;
}

TEST(ReplaceAll, EndsWhenReplacementsKeepFormingNewOccurrences)
{
    // "ab" -> "bbaa" turns "aab" into "abbaa", "bbaabaa", ...: without a bound this never ends.
    const auto r = ReplaceAll("aab", "ab", "bbaa");
    EXPECT_GT(r.size(), 3u);
    // Each replacement puts 4 characters in for 2, so the limit 3 + 2 * 16 = 35 admits at most 16
    // replacements.
    EXPECT_LE(r.size(), 3u + 2u * 16u);
}

TEST(ReplaceFirst, ReplacesOnlyTheFirstOccurrence)
{
    std::string t = "a.b.c";
    ReplaceFirst(t, ".", "::");
    EXPECT_EQ(t, "a::b.c");
    std::string empty;
    ReplaceFirst(empty, "", "x");
    EXPECT_EQ(empty, "");
    std::string unchanged = "abc";
    ReplaceFirst(unchanged, "", "x");
    EXPECT_EQ(unchanged, "abc");
}

TEST(TextHelpers, CaseAndCharacterCounts)
{
    EXPECT_TRUE(equalsIgnoreCase("OkColor", "OKCOLOR"));
    EXPECT_FALSE(equalsIgnoreCase("OkColor", "OkColo"));
    EXPECT_TRUE(startsWithIgnoreCase("QuvDiagNodeReady", "QUVDIAG"));
    EXPECT_EQ(trimBlanks(" \t x y \t"), "x y");
    // The two non-ASCII letters take two bytes each, so the text has 7 bytes but 5 characters, and
    // its first three characters fill 4 bytes.
    EXPECT_EQ(utf8Length("Größe"), 5u);
    EXPECT_EQ(utf8Left("Größe", 3), "Grö");
    EXPECT_EQ(utf8Left("ab", 5), "ab");
}

// Each byte outside a well-formed sequence becomes one U+FFFD; the bytes around it stay.
TEST(TextHelpers, Utf8CheckAndRepair)
{
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string text;
        bool valid;
        std::string repaired;
    } cases[] = {
        {"", true, ""},
        {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80", true, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"T\xFCr", false, "T" + r + "r"},                       // windows-1252, as an installation file may hold
        {"a\x80" "b", false, "a" + r + "b"},                      // a stray continuation byte
        {"\xC3", false, r},                                     // a sequence cut at the end
        {"\xC0\xAF", false, r + r},                            // an overlong '/'
        {"\xE0\x80\xAF", false, r + r + r},                   // an overlong three-byte form
        {"\xED\xA0\x80", false, r + r + r},                   // a surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},          // past U+10FFFF
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF itself
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isUtf8(c.text), c.valid);
        EXPECT_EQ(utf8Repaired(c.text), c.repaired);
        EXPECT_TRUE(isUtf8(utf8Repaired(c.text)));
    }
}

}  // namespace
}  // namespace quv
