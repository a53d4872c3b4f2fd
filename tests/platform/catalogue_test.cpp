/*
 * Checks how translated texts get from a .po file to a caller. PO text is first parsed on its own,
 * into a key-to-text map or into entries with flags and lines, and malformed text has to fail with
 * file and line. Then catalogues are built from a folder and a language name, and lookups fill in
 * the placeholder or fall back to the key. Last, a catalogue is installed as the library behind
 * GetDBString. That library is shared by the whole process, so the fixture that installs one saves
 * the previous library before each test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/quvtest.h"
#include "platform/catalogue.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "support/failure.h"
#include "support/language.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;

using Texts = std::map<std::string, std::string, std::less<>>;

using test::TempFolder;

TEST(PoCatalogueParse, Entries)
{
    struct Case {
        const char* what;
        std::string po;
        Texts texts;
    };
    // What ends up in the map is what a lookup may use: the header, fuzzy entries, empty texts and
    // entries with a context are left out. Since the context entry is dropped, the same key may
    // follow without one and does not count as given twice. Continued lines are joined without a
    // separator, so the plural case gives "one" + "!" = "one!" and ignores msgstr[1].
    const Case cases[] = {
        {"plain entry", "msgid \"QuvA\"\nmsgstr \"Text\"\n", {{"QuvA", "Text"}}},
        {"header ignored",
         "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgid \"QuvA\"\nmsgstr \"A\"\n",
         {{"QuvA", "A"}}},
        {"continued lines", "msgid \"\"\n\"Quv\"\n  \"Key\"\nmsgstr \"\"\n\"first \"\n\"second\"\n",
         {{"QuvKey", "first second"}}},
        {"escapes", R"(msgid "QuvE"
msgstr "a \"q\" b\\c\nd\te")", {{"QuvE", "a \"q\" b\\c\nd\te"}}},
        {"fuzzy left out", "#, fuzzy\nmsgid \"QuvF\"\nmsgstr \"Old\"\n\nmsgid \"QuvG\"\nmsgstr \"New\"\n",
         {{"QuvG", "New"}}},
        {"fuzzy among flags", "#, c-format, fuzzy\nmsgid \"QuvF\"\nmsgstr \"Old\"\n", {}},
        {"other flags kept", "#, c-format\nmsgid \"QuvF\"\nmsgstr \"Kept\"\n", {{"QuvF", "Kept"}}},
        {"fuzzy header does not mark the next entry",
         "#, fuzzy\nmsgid \"\"\nmsgstr \"Project-Id-Version: x\\n\"\n\nmsgid \"QuvA\"\nmsgstr \"A\"\n", {{"QuvA", "A"}}},
        {"empty text left out", "msgid \"QuvA\"\nmsgstr \"\"\n", {}},
        {"comments", "# translator\n#. extracted\n#: file.cpp:1\nmsgid \"QuvA\"\nmsgstr \"A\"\n#~ msgid \"QuvOld\"\n#~ msgstr \"x\"\n",
         {{"QuvA", "A"}}},
        {"entries without blank line between", "msgid \"QuvA\"\nmsgstr \"A\"\nmsgid \"QuvB\"\nmsgstr \"B\"\n",
         {{"QuvA", "A"}, {"QuvB", "B"}}},
        {"context entries not used", "msgctxt \"menu\"\nmsgid \"QuvA\"\nmsgstr \"Ctx\"\n\nmsgid \"QuvA\"\nmsgstr \"A\"\n",
         {{"QuvA", "A"}}},
        {"plural forms give msgstr[0]",
         "msgid \"QuvN\"\nmsgid_plural \"QuvNs\"\nmsgstr[0] \"one\"\n\"!\"\nmsgstr[1] \"many\"\n", {{"QuvN", "one!"}}},
        {"CRLF and byte order mark", "\xEF\xBB\xBFmsgid \"QuvA\"\r\nmsgstr \"Größe\"\r\n", {{"QuvA", "Größe"}}},
        {"blanks around keywords", "  msgid\t\"QuvA\"  \n\tmsgstr \"A\" \t\n", {{"QuvA", "A"}}},
        {"no trailing line break", "msgid \"QuvA\"\nmsgstr \"A\"", {{"QuvA", "A"}}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(PoCatalogue::parse(c.po, "t.po"), c.texts) << c.what;
}

TEST(PoCatalogueParse, EntriesKeepFlagsAndLines)
{
    // parseEntries keeps what parse leaves out: the header with its empty key, and a fuzzy entry
    // that has no text.
    const auto entries = PoCatalogue::parseEntries("msgid \"\"\nmsgstr \"h\"\n\n#, fuzzy\nmsgid \"QuvA\"\nmsgstr \"\"\n", "t.po");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "");
    EXPECT_EQ(entries[0].text, "h");
    EXPECT_FALSE(entries[0].fuzzy);
    EXPECT_EQ(entries[1].key, "QuvA");
    EXPECT_EQ(entries[1].text, "");
    EXPECT_TRUE(entries[1].fuzzy);
    // The line is that of the msgid, not of the flag comment above it: header on 1 and 2, blank on
    // 3, flag on 4, msgid on 5.
    EXPECT_EQ(entries[1].line, 5);
}

TEST(PoCatalogueParse, MalformedTextFailsWithFileAndLine)
{
    struct Case {
        const char* what;
        std::string po;
        const char* where;
    };
    const Case cases[] = {
        {"unclosed text", "msgid \"QuvA\nmsgstr \"A\"\n", "x.po:1:"},
        {"entry without msgstr at the end", "msgid \"QuvA\"\n", "x.po:1:"},
        {"entry without msgstr before a blank line", "msgid \"QuvA\"\n\nmsgid \"QuvB\"\nmsgstr \"B\"\n", "x.po:2:"},
        {"two msgids", "msgid \"QuvA\"\nmsgid \"QuvB\"\nmsgstr \"B\"\n", "x.po:2:"},
        {"msgstr first", "msgstr \"A\"\n", "x.po:1:"},
        {"text without keyword", "\"A\"\n", "x.po:1:"},
        {"unknown keyword", "msgid \"QuvA\"\nmsgtext \"A\"\n", "x.po:2:"},
        {"unsupported escape", "msgid \"QuvA\"\nmsgstr \"\\q\"\n", "x.po:2:"},
        {"text after the closing quote", "msgid \"QuvA\" x\nmsgstr \"A\"\n", "x.po:1:"},
        {"key given twice", "msgid \"QuvA\"\nmsgstr \"A\"\n\nmsgid \"QuvA\"\nmsgstr \"B\"\n", "x.po:4:"},
    };
    for (const auto& c : cases) {
        // The message has to begin with the position, so a mention of it further on is not enough.
        EXPECT_TRUE(test::failsWith([&] { PoCatalogue::parse(c.po, "x.po"); }, errInvalidCall,
                                    ::testing::StartsWith(c.where)))
            << c.what;
    }
}

class PoCatalogueLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file name is the language name plus ".po", so the catalogue for "xx" finds it. SetUp
        // runs before the test body, so the file is there when the catalogue is built.
        folder_.write("xx.po",
                      "msgid \"QuvConfNodeERR\"\nmsgstr \"Knoten %1:\"\n\n"
                      "msgid \"QuvTwice\"\nmsgstr \"%1 und %1\"\n\n"
                      "msgid \"QuvLead\"\nmsgstr \"%1 Knoten\"\n\n"
                      "msgid \"QuvPlain\"\nmsgstr \"Bereit\"\n\n"
                      "msgid \"QuvEmpty\"\nmsgstr \"\"\n");
    }
    TempFolder folder_;
};

TEST_F(PoCatalogueLookup, TextsAndParameters)
{
    PoCatalogue cat(folder_.path(), "xx");
    struct Case {
        const char* key;
        const char* params;  // nullptr: plain lookup
        const char* text;
    };
    // "Knoten %1:" shows the rules: with "12" it gives "Knoten 12:", with empty parameters "Knoten
    // :", and a plain lookup cuts at the placeholder and drops the blank before it, giving
    // "Knoten". If nothing is left, as for "%1 Knoten", the key is the answer, just as for a
    // missing key or an empty text.
    const Case cases[] = {
        {"QuvPlain", nullptr, "Bereit"},
        {"QuvPlain", "7", "Bereit"},             // a text without placeholder ignores the parameters
        {"QuvConfNodeERR", "12", "Knoten 12:"},
        {"QuvConfNodeERR", "", "Knoten :"},
        {"QuvConfNodeERR", nullptr, "Knoten"},   // plain lookup: the text before the placeholder
        {"QuvTwice", "a", "a und a"},
        {"QuvTwice", "%1", "%1 und %1"},          // the parameters are not searched again
        {"QuvLead", nullptr, "QuvLead"},          // nothing before the placeholder
        {"QuvMissing", nullptr, "QuvMissing"},
        {"QuvMissing", "3", "QuvMissing"},
        {"QuvEmpty", nullptr, "QuvEmpty"},
        {"quvplain", nullptr, "quvplain"},        // keys match exactly
    };
    for (const auto& c : cases) {
        // A null pointer selects the plain lookup, while an empty string is still a lookup with
        // parameters; the two give different texts.
        const std::string got = c.params ? cat.GetLanguageStringParams("QuvDiag", c.key, c.params)
                                         : cat.GetLanguageString("QuvDiag", c.key);
        EXPECT_EQ(got, c.text) << c.key << " | " << (c.params ? c.params : "(plain)");
    }
}

TEST(PoCatalogue, KeysLanguageAnswersWithTheKey)
{
    // The folder does not exist, so the language "keys" has to work without reading a file.
    PoCatalogue cat("/nonexistent/folder", "keys");
    EXPECT_TRUE(cat.texts().empty());
    EXPECT_EQ(cat.GetLanguageString("QuvDiag", "QuvDiagNodeReady"), "QuvDiagNodeReady");
    EXPECT_EQ(cat.GetLanguageStringParams("QuvDiag", "QuvConfNodeERR", "5"), "QuvConfNodeERR");
}

TEST(PoCatalogue, UnusableCatalogueFailsNamingTheFile)
{
    TempFolder folder;
    // A folder under the catalogue's name exists but cannot be read as a file, which must be told
    // apart from a missing one.
    fs::create_directory(folder.path() / "dir.po");
    folder.write("bad.po", "msgid \"QuvA\"\n");
    struct Case {
        const char* language;
        int32_t number;
        std::string mentions;
    };
    // A language name that is empty or leads out of the folder counts as an invalid call, not as a
    // missing file. For a parse failure the full path takes the place of the short name, with the
    // line behind it.
    const Case cases[] = {
        {"fr", errFileNotFound, (folder.path() / "fr.po").string()},
        {"dir", errPathFileAccess, (folder.path() / "dir.po").string()},
        {"bad", errInvalidCall, (folder.path() / "bad.po").string() + ":1:"},
        {"../fr", errInvalidCall, "../fr"},
        {"", errInvalidCall, "''"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(test::failsWith([&] { PoCatalogue cat(folder.path(), c.language); }, c.number, c.mentions))
            << c.language;
    }
}

// Keeps the library that was installed before the test and restores it even when an expectation
// fails, so tests run later in the same process do not see a catalogue from here.
class InstallLanguage : public ::testing::Test {
protected:
    void SetUp() override { previous_ = languageLibrary(); }
    void TearDown() override { setLanguageLibrary(previous_); }

    PlatformSettings settings(const std::string& language) const
    {
        PlatformSettings s;
        s.catalogues = folder_.path();
        s.language = language;
        return s;
    }

    TempFolder folder_;
    std::shared_ptr<LanguageLibrary> previous_;
};

TEST_F(InstallLanguage, LookupsGoToTheCatalogueOfTheSettings)
{
    folder_.write("xx.po", "msgid \"QuvDiagLabel\"\nmsgstr \"Beschriftung %1\"\n\nmsgid \"QuvDiagNodeReady\"\nmsgstr \"Bereit\"\n");
    installLanguage(settings("xx"));
    // The part before the bar is the key and the part after it the parameter: "QuvDiagLabel|2"
    // looks up "Beschriftung %1" and puts 2 in.
    EXPECT_EQ(GetDBString("QuvDiagLabel|2"), "Beschriftung 2");
    EXPECT_EQ(GetDBString("QuvDiagNodeReady"), "Bereit");
    EXPECT_EQ(GetDBString("QuvDiagNodeError"), "QuvDiagNodeError");

    // A second installation replaces the first, so its texts are gone. With no text to put the
    // parameter in, "QuvDiagLabel|2" is answered by the key alone.
    installLanguage(settings("keys"));
    EXPECT_EQ(GetDBString("QuvDiagNodeReady"), "QuvDiagNodeReady");
    EXPECT_EQ(GetDBString("QuvDiagLabel|2"), "QuvDiagLabel");
}

TEST_F(InstallLanguage, FailureKeepsTheInstalledLibrary)
{
    installLanguage(settings("keys"));
    const auto installed = languageLibrary();
    EXPECT_THROW(installLanguage(settings("missing")), Failure);
    // The pointers are compared, not the texts: the very same library must still be installed, so
    // a failing catalogue must not disturb what is there.
    EXPECT_EQ(languageLibrary(), installed);
}

}  // namespace
}  // namespace quv::platform
