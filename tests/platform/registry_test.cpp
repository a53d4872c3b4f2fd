/*
 * Writes registry export text to the file that the current platform settings name and reads it
 * back through ReadRegistryValue and GetInstallDir. A test calls putBytes to replace the whole
 * file, then looks values up; no reload call stands between, so the reader itself has to notice
 * the new content. Lookups start from the text "unchanged", which shows whether a call wrote to
 * its output apart from what it returned. The cases go from syntax and encodings through removals
 * and rejected lines to edits made between two reads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/file_edits.h"
#include "common/temp_installation.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace quv {
namespace {

// The path carries no hive name, because the hive goes to ReadRegistryValue as its own argument.
// GetInstallDir answers from the InstallationDir value of this key.
constexpr const char* kVersionKey = "SOFTWARE\\Jormwerk\\Version";

// GoogleTest builds a new fixture for each test, so an export written by one test is not the
// starting point of the next.
class Registry : public ::testing::Test {
protected:
    // Binary mode keeps CR, LF and zero bytes exactly as given, which the line-end and Nul cases
    // depend on. The stream is a temporary: it is flushed and closed at the end of the statement,
    // before the caller's first read.
    void putBytes(const std::string& bytes) const
    {
        std::ofstream(platform::current().settings().registry, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Before any putBytes the registry already gives "C:\DOV" as the installation folder;
    // InstallationDirOfTheFixture starts from that.
    test::TempInstallation inst;
};

// A hand-written REGEDIT4 export in windows-1252.
const std::string kRegedit4 = std::string(
    "REGEDIT4\r\n"
    "\r\n"
    "; exported by hand\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n"
    "\"InstallationDir\"=\"C:\\\\DOV\"\r\n"
    "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
    "\"Count\"=dword:0000001f\r\n"
    "\"Negative\"=dword:ffffffff\r\n"
    "\"Binary\"=hex:01,02,03,\\\r\n"
    "  04,05\r\n"
    "\"Expand\"=hex(2):43,00,3a,00,00,00\r\n"
    "@=\"default text\"\r\n"
    "\"Umlaut\"=\"Gr\xF6\xDF" "e\"\r\n"
    "\"AfterBinary\"=\"still read\"\r\n"
    "\"Redefined\"=\"first\"\r\n"
    "\"Nul\"=\"ab") + std::string(1, '\0') + "cd\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Jormwerk\\Version]\r\n"
    "\"UserOnly\"=\"x\"\r\n"
    "\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
    "\"Ghost\"=\"boo\"\r\n"
    "\r\n"
    "[HKLM\\Software\\Short]\r\n"
    "\"Name\"=\"abbreviated\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n"
    "\"Redefined\"=\"second\"\r\n";

// The export opens the version key twice, and both sections feed one key: "Redefined" ends as
// "second" while values given only in the first section remain. Keys and names match in any letter
// case, and a backslash at either end of the key is ignored.
TEST_F(Registry, ReadsValuesOfARegedit4Export)
{
    putBytes(kRegedit4);
    // The result and the text are expected separately because they can differ: the two hex values
    // are found, yet leave the output at "unchanged". An empty name asks for the default value,
    // the "@" line.
    struct Case { const char* key; const char* name; bool found; const char* value; };
    const Case cases[] = {
        {kVersionKey, "InstallationDir", true, "C:\\DOV"},
        {"software\\jormwerk\\VERSION", "installationdir", true, "C:\\DOV"},
        {"\\SOFTWARE\\Jormwerk\\Version\\", "InstallationDir", true, "C:\\DOV"},
        {kVersionKey, "Quote", true, "say \"hi\""},
        {kVersionKey, "Count", true, "31"},
        {kVersionKey, "Negative", true, "-1"},  // a DWORD read into a signed Long
        {kVersionKey, "Binary", true, "unchanged"},
        {kVersionKey, "Expand", true, "unchanged"},
        {kVersionKey, "", true, "default text"},
        {kVersionKey, "Umlaut", true, "Gr\u00F6\u00DFe"},
        {kVersionKey, "AfterBinary", true, "still read"},  // the continued hex line ended
        {kVersionKey, "Redefined", true, "second"},
        {kVersionKey, "Nul", true, "ab"},
        {kVersionKey, "Missing", false, "unchanged"},
        {"SOFTWARE\\Jormwerk", "InstallationDir", false, "unchanged"},
        {kVersionKey, "UserOnly", false, "unchanged"},  // another hive
        {"SOFTWARE\\Gone", "Ghost", false, "unchanged"},  // a deleted key
        {"Software\\Short", "name", true, "abbreviated"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so text from an earlier lookup cannot pass for the result of
        // this one.
        std::string value = "unchanged";
        EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, c.key, c.name, value), c.found) << c.key << " " << c.name;
        EXPECT_EQ(value, c.value) << c.key << " " << c.name;
    }
    std::string value = "unchanged";
    // The key exists in the export under two hives, but InstallationDir only under the local
    // machine. Asking with another hive number must find nothing and leave the output alone. The
    // cast is needed because 0x80000001 is above the largest int32_t.
    EXPECT_FALSE(ReadRegistryValue(static_cast<int32_t>(0x80000001u), kVersionKey, "InstallationDir", value));
    EXPECT_EQ(value, "unchanged");
}

// A value lookup and what it gives: found, and the text (or "unchanged").
struct Lookup {
    const char* key;
    const char* name;
    bool found;
    // Expected content of the output after the call, also checked when nothing is found.
    const char* value;
};

// Runs against whatever export the caller wrote last. The checks are EXPECTs, so one wrong lookup
// does not hide the rest, and the label tells which export it came from.
void expectLookups(const std::vector<Lookup>& lookups, const std::string& what)
{
    for (const auto& l : lookups) {
        std::string value = "unchanged";
        EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, l.key, l.name, value), l.found) << what << ": " << l.key << " " << l.name;
        EXPECT_EQ(value, l.value) << what << ": " << l.key << " " << l.name;
    }
}

// The outcome depends on reading from top to bottom. Customer is "Orla", goes with the tree, and
// comes back as "Again"; InstallationDir is not given again and stays gone. Likewise "Back" is
// set, removed and set to "again", while "Gone" is removed through its lower-case spelling.
TEST_F(Registry, RemovalsTakeEffectInFileOrder)
{
    putBytes("REGEDIT4\r\n\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n"
             "\"InstallationDir\"=\"C:\\\\DOV\"\r\n"
             "\"Customer\"=\"Orla\"\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version\\Sub]\r\n"
             "\"Deep\"=\"d\"\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version\\Sub\\Deeper]\r\n"
             "\"Deepest\"=\"e\"\r\n"
             // Neighbours whose names begin alike but are no subkeys.
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JormwerkOther]\r\n"
             "\"Sibling\"=\"s\"\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk!x]\r\n"
             "\"Bang\"=\"b\"\r\n"
             "\r\n"
             // The tree goes, in any letter case; what follows the removal belongs to no key.
             "[-HKEY_LOCAL_MACHINE\\software\\JORMWERK]\r\n"
             "\"Ghost\"=\"boo\"\r\n"
             // Added again: there again, with only what follows now.
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n"
             "\"Customer\"=\"Again\"\r\n"
             "\r\n"
             // A subtree below a key that stays.
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep]\r\n"
             "\"Top\"=\"t\"\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep\\Branch]\r\n"
             "\"Leaf\"=\"l\"\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep\\Branch\\Twig]\r\n"
             "\"Bud\"=\"b\"\r\n"
             "[-HKLM\\SOFTWARE\\Keep\\Branch\\]\r\n"
             // Removing a key that is not there, or one of another hive, changes nothing.
             "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Never\\There]\r\n"
             "[-HKEY_CURRENT_USER\\SOFTWARE\\Keep]\r\n"
             "\r\n"
             // Values: removed, removed and given again, the default value removed.
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Values]\r\n"
             "\"Gone\"=\"x\"\r\n"
             "\"Back\"=\"first\"\r\n"
             "@=\"default\"\r\n"
             "\"Stays\"=\"s\"\r\n"
             "\"gone\"=-\r\n"
             "\"Back\"=-\r\n"
             "\"Back\"=\"again\"\r\n"
             "@=-\r\n"
             "\"Never\"=-\r\n");
    // The two neighbours guard against removal by bare name prefix. In lower case, "!" sorts
    // before the backslash and "o" after it, so they lie on both sides of the removed subtree in
    // byte order. Ghost is looked up in the removed key itself, to show that values after a
    // removal line do not revive it.
    expectLookups({
                      {kVersionKey, "InstallationDir", false, "unchanged"},
                      {kVersionKey, "Customer", true, "Again"},
                      {"SOFTWARE\\Jormwerk\\Version\\Sub", "Deep", false, "unchanged"},
                      {"SOFTWARE\\Jormwerk\\Version\\Sub\\Deeper", "Deepest", false, "unchanged"},
                      {"SOFTWARE\\Jormwerk", "Ghost", false, "unchanged"},
                      {"SOFTWARE\\JormwerkOther", "Sibling", true, "s"},
                      {"SOFTWARE\\Jormwerk!x", "Bang", true, "b"},
                      {"SOFTWARE\\Keep", "Top", true, "t"},
                      {"SOFTWARE\\Keep\\Branch", "Leaf", false, "unchanged"},
                      {"SOFTWARE\\Keep\\Branch\\Twig", "Bud", false, "unchanged"},
                      {"SOFTWARE\\Values", "Gone", false, "unchanged"},
                      {"SOFTWARE\\Values", "Back", true, "again"},
                      {"SOFTWARE\\Values", "", false, "unchanged"},
                      {"SOFTWARE\\Values", "Stays", true, "s"},
                  },
                  "removals");
}

// Declared here because the next test needs it before its definition further down.
std::string utf16le(std::u16string_view text);

TEST_F(Registry, ALoneCarriageReturnEndsALine)
{
    // The leading CR ends the header line that each case puts in front. The hex value continues
    // over a backslash followed by CR alone, and Customer after it shows that the continuation
    // ended in the right place. Removing Sub at the end must not touch its parent key.
    const std::string body = "\r[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r"
                             "\"InstallationDir\"=\"C:\\\\DOV\"\r"
                             "\"Binary\"=hex:01,02,\\\r  03\r"
                             "\"Customer\"=\"Orla\"\r"
                             "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version\\Sub]\r"
                             "\"Ghost\"=\"boo\"\r";
    std::u16string wide;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // code unit. The text here is ASCII, so one byte gives one UTF-16 unit.
    for (char c : "Windows Registry Editor Version 5.00\r" + body) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"single-byte, CR only", "REGEDIT4\r" + body},
        {"UTF-16, CR only", utf16le(wide)},
        {"single-byte, CR, LF and CR LF mixed", "REGEDIT4\n\r\n[HKLM\\SOFTWARE\\Jormwerk\\Version]\r\"InstallationDir\"=\"C:\\\\DOV\"\n"
                                              "\"Customer\"=\"Orla\"\r\n"},
    };
    for (const auto& c : cases) {
        putBytes(c.bytes);
        // Both values must be found: if a lone CR did not end a line, the key header and the
        // values after it would run together.
        expectLookups({{kVersionKey, "InstallationDir", true, "C:\\DOV"}, {kVersionKey, "Customer", true, "Orla"}}, c.what);
    }
}

// What the editor imports from a value line, and what it rejects. A rejected line changes
// nothing: the value defined before it stays.
TEST_F(Registry, ValueLinesAreValidOrInvalidAsTheEditorImportsThem)
{
    struct Case {
        const char* line;
        bool valid;
        // Null for a rejected line, where the loop expects "before" instead.
        const char* value;  // when valid
    };
    // A number may have fewer than eight digits, so 1f gives 31, but the nine digits of 123456789
    // are rejected. After the data only blanks or a remark starting with ";" may follow; inside
    // the quotes a ";" is plain text.
    const Case cases[] = {
        {"\"V\"=\"text\"", true, "text"},
        {"\"V\"=\"text\"  \t", true, "text"},
        {"\"V\"=\"text\" ; a comment", true, "text"},
        {"\"V\"=\"text\";comment", true, "text"},
        {"\"V\"=\"a;b\"", true, "a;b"},
        {"\"V\"=\"say \\\"hi\\\"\"", true, "say \"hi\""},
        {"\"V\"=\"text\" # no comment", false, nullptr},
        {"\"V\"=\"text\"#", false, nullptr},
        {"\"V\"=\"say \"hi\"\"", false, nullptr},  // a stray quote inside the data
        {"\"V\"=\"text\" extra", false, nullptr},
        {"\"V\"=\"open", false, nullptr},
        {"\"V\"=dword:0000001f", true, "31"},
        {"\"V\"=dword:0000001f ; a comment", true, "31"},
        {"\"V\"=dword:1f;comment", true, "31"},
        {"\"V\"=dword:ffffffff\t; all bits", true, "-1"},
        {"\"V\"=dword:1f # no comment", false, nullptr},
        {"\"V\"=dword: ; no number", false, nullptr},
        {"\"V\"=dword:123456789", false, nullptr},
        // Kept as read before (the editor's documentation says nothing of them): blanks around
        // the equal sign.
        {"\"V\" = \"spaced\"", true, "spaced"},
    };
    for (const auto& c : cases) {
        // The tested line comes after a valid definition of the same value. A rejected line
        // therefore shows as "before", which tells it apart from a line that removed or emptied
        // the value.
        putBytes(std::string("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Values]\r\n\"V\"=\"before\"\r\n") + c.line + "\r\n");
        expectLookups({{"SOFTWARE\\Values", "V", true, c.valid ? c.value : "before"}}, c.line);
    }
}

// Works on code units, so a character outside the basic plane passes as its surrogate pair:
// U+1F600 is D83D DE00 and becomes the bytes 3D D8 00 DE.
std::string utf16le(std::u16string_view text)
{
    // The byte order mark, low byte first like the units that follow.
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// Both encodings must give the caller the same UTF-8 text, including a character that needs two
// UTF-16 units. The UTF-8 case also ends its lines with LF alone.
TEST_F(Registry, ReadsUnicodeExports)
{
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"UTF-16LE", utf16le(u"Windows Registry Editor Version 5.00\r\n\r\n"
                             u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n"
                             u"\"InstallationDir\"=\"C:\\\\Gr\u00F6\u00DFe \U0001F600\"\r\n")},
        {"UTF-8 with mark", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\n"
                            "\"InstallationDir\"=\"C:\\\\Gr\u00F6\u00DFe \U0001F600\"\n"},
    };
    for (const auto& c : cases) {
        putBytes(c.bytes);
        EXPECT_EQ(GetInstallDir(), "C:\\Gr\u00F6\u00DFe \U0001F600") << c.name;
    }
}

// Found by fuzzing: bytes after a UTF-8 mark reached the caller unchecked.
TEST_F(Registry, MalformedUtf8AfterAMarkIsReplaced)
{
    putBytes("\xEF\xBB\xBFREGEDIT4\n[HKLM\\SOFTWARE\\Jormwerk\\Version]\n"
             "\"InstallationDir\"=\"C:\\\\\x83\xC3\xA4\xC3\"\n");
    // 0x83 is a continuation byte with no lead and becomes one U+FFFD; C3 A4 is a valid pair and
    // stays "ä"; the last C3 lacks its second byte and becomes another U+FFFD. The quote after it
    // must not be swallowed as that missing byte, or the value would have no end.
    EXPECT_EQ(GetInstallDir(), "C:\\\uFFFD\u00E4\uFFFD");
}

// The first text would be a good key and value, but has no header line, so nothing in it counts.
// An empty file is treated the same way.
TEST_F(Registry, FilesThatAreNoExportHoldNothing)
{
    for (const std::string& bytes : {std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\n"
                                                 "\"InstallationDir\"=\"C:\\\\DOV\"\n"),
                                     std::string()}) {
        putBytes(bytes);
        std::string value = "unchanged";
        EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, kVersionKey, "InstallationDir", value));
        EXPECT_EQ(value, "unchanged");
    }
    // A registry file that does not exist gives an empty folder rather than a failure.
    std::filesystem::remove(platform::current().settings().registry);
    EXPECT_EQ(GetInstallDir(), "");
}

TEST_F(Registry, InstallationDirOfTheFixture)
{
    EXPECT_EQ(GetInstallDir(), "C:\\DOV");
    // The path holds a backslash directly before a quote, the two characters that are escaped in
    // quoted registry text, so the round trip fails if either is escaped or unescaped wrongly.
    inst.setInstallDir("C:\\Program Files\\\"Quoted\"");
    EXPECT_EQ(GetInstallDir(), "C:\\Program Files\\\"Quoted\"");
    inst.setCustomer("Orla");
    std::string customer;
    EXPECT_TRUE(ReadRegistryValue(HKEY_LOCAL_MACHINE, kVersionKey, "Customer", customer));
    EXPECT_EQ(customer, "Orla");
    // No value at all, as opposed to an empty one; GetInstallDir gives "" for it.
    inst.setInstallDir(std::nullopt);
    EXPECT_EQ(GetInstallDir(), "");
}

// The hive is kept between reads; an edit of the file is seen by the next read all the same.
TEST_F(Registry, AnEditBetweenTwoReadsIsSeen)
{
    // The folder goes into the file with single backslashes, not doubled as in the other exports.
    // The reads below expect "C:\DOV1" all the same: a backslash before a letter stands for
    // itself.
    const auto exportWith = [](const std::string& dir) {
        return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n\"InstallationDir\"=\"" + dir +
               "\"\r\n";
    };
    const auto& file = platform::current().settings().registry;
    for (const auto& edit : test::fileEdits()) {
        putBytes(exportWith("C:\\DOV1"));
        // This read makes the reader take in the first content before the edit. ASSERT, because
        // without that starting point the checks after the edit would prove nothing.
        ASSERT_EQ(GetInstallDir(), "C:\\DOV1") << edit.name;
        // "C:\DOV2" is as long as "C:\DOV1", so the file size cannot give such an edit away;
        // "C:\Other" is one character longer.
        edit.apply(file, exportWith(edit.keepsSize ? "C:\\DOV2" : "C:\\Other"));
        EXPECT_EQ(GetInstallDir(), edit.keepsSize ? "C:\\DOV2" : "C:\\Other") << edit.name;
        // The second read shows that the new content has replaced the kept one and the old does
        // not come back.
        EXPECT_EQ(GetInstallDir(), edit.keepsSize ? "C:\\DOV2" : "C:\\Other") << edit.name << ", read again";
    }
    // Removal counts as an edit too: the kept hive must not outlive its file, and the empty answer
    // must not outlive the file's return.
    std::filesystem::remove(file);
    EXPECT_EQ(GetInstallDir(), "");
    putBytes(exportWith("C:\\DOV1"));
    EXPECT_EQ(GetInstallDir(), "C:\\DOV1");
}

}  // namespace
}  // namespace quv
