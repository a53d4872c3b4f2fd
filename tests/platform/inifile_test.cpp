/*
 * Checks reading and writing of INI files against real files in a temporary installation: parsing
 * rules, value limits, batches, and writes that touch one entry. Tests put raw windows-1252 bytes
 * on disk, call the platform functions with UTF-8 text, and compare either the returned text or
 * the resulting bytes. Reads share a parse of the file, so several tests change the file between
 * two reads and depend on the order of those steps. Writes build a replacement beside the file and
 * rename it, which the tests on permissions, interruption and symlinks observe.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/temp_installation.h"
#include "common/file_bytes.h"
#include "platform/inifile.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;

using test::bytesOf;
using test::namesIn;
using test::putBytes;

// The mask drops the file type bits that st_mode also carries, so the result compares directly
// with a plain mode such as 0640.
unsigned modeOf(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

// The members initialise in order of declaration: folder is built from inst, and file from folder,
// so inst must stay first.
class IniFile : public ::testing::Test {
protected:
    // The hook is global to the process. Clearing it here keeps one test's lambda, which captures
    // that test's locals by reference, from running in a later test.
    ~IniFile() override { setBeforeRenameHook({}); }
    test::TempInstallation inst;
    fs::path folder = inst.driveC() / "DOV";
    fs::path file = folder / "test.ini";
};

// The file is windows-1252, as the platform of the installation says.
const char* const kReadFixture =
    "; comment before any section\n"
    "orphan=before any section\n"
    "[General]\n"
    "Key1=plain\n"
    "  SPACED  = \t around \t \n"
    "quoted=\"  in quotes  \"\n"
    "single='single'\n"
    "mismatch=\"left only\n"
    "mixed=\"a'\n"
    "inner=a \"b\" c\n"
    "lonequote=\"\n"
    "empty=\n"
    "no equals sign here\n"
    ";Key1=commented\n"
    "Key1=the first one wins\n"
    "[broken header\n"
    "afterBroken=still General\n"
    "[general]\n"
    "Late=in the second section of that name\n"
    "[ Other ]\n"
    "key1=other\n"
    "Umlaut=Gr\xF6\xDF" "e \x80\n";

// Names match without regard to case or surrounding blanks, and the first of several equal
// sections or keys decides. A key that only a later section of the same name holds is not found,
// hence DEFAULT for Late.
TEST_F(IniFile, ReadsAsWindowsDoes)
{
    putBytes(file, kReadFixture);
    struct Case { const char* section; const char* key; const char* value; };
    // Quotes come off only as a matching pair around the whole value: "mixed" opens with one kind
    // and ends with the other, and "lonequote" is a single character that cannot be both ends, so
    // both stay as stored. A header without its closing bracket starts no section, which leaves
    // afterBroken in General.
    const Case cases[] = {
        {"General", "key1", "plain"},
        {"GENERAL", "spaced", "around"},
        {" General ", " Key1 ", "plain"},
        {"General", "quoted", "  in quotes  "},
        {"General", "single", "single"},
        {"General", "mismatch", "\"left only"},
        {"General", "mixed", "\"a'"},
        {"General", "inner", "a \"b\" c"},
        {"General", "lonequote", "\""},
        {"General", "empty", ""},
        {"General", "afterBroken", "still General"},
        {"General", "no equals sign here", "DEFAULT"},
        {"General", ";Key1", "DEFAULT"},
        {"General", "Late", "DEFAULT"},
        {"General", "orphan", "DEFAULT"},
        {"other", "KEY1", "other"},
        {"Other", "Umlaut", "Gr\u00F6\u00DFe \u20AC"},
        {"Missing", "Key1", "DEFAULT"},
        {"", "Key1", "DEFAULT"},
        {"General", "", "DEFAULT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "DEFAULT", 256, file), c.value)
            << "[" << c.section << "] " << c.key;
    // A file that does not exist reads like a missing key.
    EXPECT_EQ(GetPrivateProfileString("General", "Key1", "DEFAULT", 256, folder / "missing.ini"), "DEFAULT");
}

TEST_F(IniFile, ReadsCrlfFiles)
{
    // The blank between the closing quote and the CR must be trimmed before the quotes are looked
    // at, or y would keep them. The last line has no break and still counts.
    putBytes(file, "[A]\r\nx=1\r\ny = \"two\" \r\n[B]\r\nz=3");
    EXPECT_EQ(GetPrivateProfileString("A", "x", "", 256, file), "1");
    EXPECT_EQ(GetPrivateProfileString("A", "y", "", 256, file), "two");
    EXPECT_EQ(GetPrivateProfileString("B", "z", "", 256, file), "3");
}

// Old editors end lines in a lone CR; Windows reads such a file line by line all the same.
TEST_F(IniFile, ReadsLoneCrAndMixedLineBreaks)
{
    // The doubled CR and the LF followed by CR each leave an empty line, which must not end the
    // section: v is still found in C after one.
    putBytes(file, "[A]\rx=1\ry = \"two\" \r\r[B]\rz=3\r\n[C]\nw=4\n\rv=5\r");
    struct Case { const char* section; const char* key; const char* value; };
    // Asking A for z shows that [B] was recognised as a header after lone CRs; otherwise z would
    // be found in A.
    const Case cases[] = {{"A", "x", "1"}, {"A", "y", "two"}, {"B", "z", "3"}, {"C", "w", "4"}, {"C", "v", "5"},
                          {"A", "z", "DEFAULT"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "DEFAULT", 256, file), c.value) << c.section << c.key;
}

// Reads are served from a parse of the file's version; any change of the file in between must
// be seen, whatever the editor does with the file and however fast it does it.
TEST_F(IniFile, AnEditBetweenTwoReadsIsSeen)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
        const char* value;
    };
    // Opening for both input and output neither truncates nor replaces the file, so the inode
    // stays and, with 8 bytes written over 8, so does the size.
    const auto inPlace = [&](const std::string& bytes) {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // The cases run in this order on one file, each starting from what the one before left. The
    // case that restores the time needs the 8-byte file of the rename before it to keep the size
    // equal.
    const Case cases[] = {
        {"same size, in place, at once", [&] { inPlace("[S]\nK=2\n"); }, "2"},
        {"other size, truncated and rewritten", [&] { putBytes(file, "[S]\nK=three\n"); }, "three"},
        {"replaced by a rename", [&] {
             putBytes(folder / "new.ini", "[S]\nK=4\n");
             fs::rename(folder / "new.ini", file);
         }, "4"},
        {"same size, modification time put back", [&] {
             // Afterwards size, inode and modification time equal those of the parsed version. The
             // change time is what still differs, since utimensat cannot set it.
             struct stat st {};
             ::stat(file.c_str(), &st);
             inPlace("[S]\nK=5\n");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         }, "5"},
        {"written by the engine", [&] { ASSERT_TRUE(WritePrivateProfileString("S", "K", "6", file)); }, "6"},
    };
    putBytes(file, "[S]\nK=1\n");
    // This read makes sure a parse of the first version exists before the edits begin.
    ASSERT_EQ(GetPrivateProfileString("S", "K", "", 50, file), "1");
    for (const auto& c : cases) {
        c.edit();
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", 50, file), c.value) << c.name;
        // The second read finds the file unchanged since the first, so it covers the path where
        // the new parse is reused.
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", 50, file), c.value) << c.name << ", read again";
    }
    fs::remove(file);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "gone", 50, file), "gone");
}

// A batch checks the file at its first read of it and reads as of then; the reads after the
// batch see what changed meanwhile, however small the edit.
TEST_F(IniFile, ABatchReadsTheFileAsOfItsFirstRead)
{
    const auto inPlace = [&](const std::string& bytes) {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // Two keys are needed: K is read before the edit and L only after it, which shows that the
    // batch holds the whole file and not just the values already asked for.
    putBytes(file, "[S]\nK=1\nL=a\n");
    {
        const IniReadBatch batch;
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", 50, file), "1");
        inPlace("[S]\nK=2\nL=b\n");
        EXPECT_EQ(GetPrivateProfileString("S", "L", "", 50, file), "a");
        {
            const IniReadBatch inner;  // nested: still the outer batch
            EXPECT_EQ(GetPrivateProfileString("S", "K", "", 50, file), "1");
        }
        // The end of the inner batch must not end the outer one, so K still reads 1 although the
        // disk has held 2 since the edit.
        EXPECT_EQ(GetPrivateProfileString("S", "K", "", 50, file), "1");
        // A write through the engine is seen by the batch's reads after it.
        ASSERT_TRUE(WritePrivateProfileString("S", "M", "new", file));
        EXPECT_EQ(GetPrivateProfileString("S", "M", "", 50, file), "new");
        // The engine's write works on the file as it is on disk, so the earlier edit of L comes
        // into view together with M.
        EXPECT_EQ(GetPrivateProfileString("S", "L", "", 50, file), "b");
        // This overwrites the first 12 bytes only; the M line written before stays behind them.
        inPlace("[S]\nK=3\nL=c\n");
    }
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", 50, file), "3");
    {
        const IniReadBatch next;
        EXPECT_EQ(GetPrivateProfileString("S", "L", "", 50, file), "c");
        fs::remove(file);
        // Even the removal of the file goes unseen, because the batch had its first read before
        // it.
        EXPECT_EQ(GetPrivateProfileString("S", "L", "gone", 50, file), "c");
    }
    EXPECT_EQ(GetPrivateProfileString("S", "L", "gone", 50, file), "gone");
}

// A caller that has just looked at the file hands its look to the batch: the batch's first look
// at that file takes it instead of a stat; later looks, other files and reads outside the batch
// look themselves.
TEST_F(IniFile, ABatchTakesTheLookItsCallerHandsIt)
{
    putBytes(file, "[S]\nK=1\n");
    struct stat handed {};
    ASSERT_EQ(::stat(file.c_str(), &handed), 0);
    // The real size is 8 bytes, so 12345 reveals whether a result came from the handed look or
    // from a fresh stat.
    handed.st_size = 12345;  // no stat tells this
    const fs::path other = folder / "other.ini";
    putBytes(other, "[S]\n");
    struct stat st {};
    {
        const IniReadBatch batch(file, handed);
        // Asking about another file first must neither return the handed look nor use it up; 4 is
        // the true size of other.ini.
        ASSERT_TRUE(iniFileStatus(other, st));
        EXPECT_EQ(st.st_size, 4);
        ASSERT_TRUE(iniFileStatus(file, st));
        EXPECT_EQ(st.st_size, 12345);
        ASSERT_TRUE(iniFileStatus(file, st));
        EXPECT_EQ(st.st_size, 8) << "taken once";
    }
    {
        // This batch ends without a look at the file, so the handed one must be dropped with it
        // and not wait for the next caller.
        const IniReadBatch batch(file, handed);
    }
    ASSERT_TRUE(iniFileStatus(file, st));
    EXPECT_EQ(st.st_size, 8) << "not past its batch";
    fs::remove(file);
    EXPECT_FALSE(iniFileStatus(file, st));
}

TEST_F(IniFile, BufferHoldsSizeMinusOneCharacters)
{
    putBytes(file, "[S]\nk=\xE4\xE4\xE4\xE4 tail\n");  // "ääää tail": two bytes per character inside
    struct Case { std::size_t buffer; const char* value; };
    // The limit counts characters, not UTF-8 bytes: a buffer of 4 leaves room for 3 characters,
    // which are 6 bytes here. Sizes 0 and 1 both leave none. At 6 the cut falls behind the blank,
    // which stays, as nothing is trimmed after the cut.
    const Case cases[] = {{0, ""}, {1, ""}, {2, "\u00E4"}, {4, "\u00E4\u00E4\u00E4"}, {6, "\u00E4\u00E4\u00E4\u00E4 "},
                          {100, "\u00E4\u00E4\u00E4\u00E4 tail"}};
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileString("S", "k", "", c.buffer, file), c.value) << c.buffer;
    // The default goes through the same buffer.
    EXPECT_EQ(GetPrivateProfileString("S", "missing", "\u00BF\u00BF\u00BF", 3, file), "\u00BF\u00BF");
}

// These helpers differ from the plain read in three ways: they return whether the key was found,
// they cut at 49 characters, and they trim once more after the quotes are gone.
TEST_F(IniFile, ReadIniStringResults)
{
    const std::string sixty(60, 'x');
    putBytes(file, "[S]\n"
                   "plain=  value  \n"
                   "quotedBlanks=\"   padded   \"\n"
                   "long=" + sixty + "\n"
                   "longUmlauts=" + std::string(60, '\xFC') + "\n"
                   "cutBeforeTrim=\"" + std::string(48, ' ') + "abc\"\n"
                   "marker=\xBF\xBF\xBF\n"
                   "nul=ab" + std::string(1, '\0') + "cd\n");
    const auto umlauts = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "\u00FC";
        return s;
    };
    // whole: the same read without the buffer's limit, which the two-result overloads give
    // beside the value from one lookup.
    struct Case { const char* key; bool found; std::string value; std::string whole; };
    // The order of cut and trim shows in cutBeforeTrim: 48 blanks and "abc" make 51 characters,
    // the cut keeps 49, and trimming leaves "a". Without the limit the same entry gives "abc".
    const Case cases[] = {
        {"plain", true, "value", "value"},
        {"quotedBlanks", true, "padded", "padded"},
        {"long", true, std::string(49, 'x'), sixty},
        {"longUmlauts", true, umlauts(49), umlauts(60)},
        {"cutBeforeTrim", true, "a", "abc"},  // 48 blanks and "a" arrive, then the blanks are trimmed
        {"marker", false, std::string(kMissingValue), std::string(kMissingValue)},  // a stored "¿¿¿" reads as missing
        {"nul", true, "ab", "ab"},
        {"missing", false, std::string(kMissingValue), std::string(kMissingValue)},
    };
    for (const auto& c : cases) {
        // The preset text proves that a miss overwrites the result with the missing marker and
        // does not leave it alone.
        std::string value = "before";
        EXPECT_EQ(ReadIniString(file.string(), "S", c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
        std::string whole = "before";
        value = "before";
        EXPECT_EQ(ReadIniString(file.string(), "S", c.key, value, whole), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
        EXPECT_EQ(whole, c.whole) << c.key;
        value = whole = "before";
        EXPECT_EQ(ReadIniStringAt(file, "S", c.key, value, whole), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
        EXPECT_EQ(whole, c.whole) << c.key;
    }
}

TEST_F(IniFile, HelpersMapWindowsPaths)
{
    // The folders on disk are lower case while the paths below mix cases, so the lookup has to
    // match each path component without regard to case.
    fs::create_directories(folder / "roboter/init");
    putBytes(folder / "roboter/init/QuvDiag.ini", "[GLOBAL]\nOKCOLOR=2\n");
    std::string value;
    EXPECT_TRUE(ReadIniString("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI", "Global", "OkColor", value));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(WriteIniString("C:\\DOV\\Roboter\\Init\\QUVDIAG.INI", "GLOBAL", "OkColor", "3"));
    // Only the value changes: the key keeps the spelling in the file, although the caller wrote
    // OkColor.
    EXPECT_EQ(bytesOf(folder / "roboter/init/QuvDiag.ini"), "[GLOBAL]\nOKCOLOR=3\n");

    // No folder stands for drive D here, so the path leads nowhere. The value still holds "2" from
    // the read above and must be replaced by the marker.
    EXPECT_FALSE(ReadIniString("D:\\QUVDIAG.INI", "GLOBAL", "OKCOLOR", value));
    EXPECT_EQ(value, kMissingValue);
    EXPECT_FALSE(WriteIniString("D:\\QUVDIAG.INI", "GLOBAL", "OKCOLOR", "1"));
}

TEST_F(IniFile, WriteChangesOneLineAndKeepsEveryOtherByte)
{
    const std::string crlf =
        "; QuvDiag settings\r\n"
        "[GLOBAL]\r\n"
        "  OKCOLOR =  2   ; green\r\n"
        "ErrColor=4\r\n"
        "okcolor=the second one stays\r\n"
        "\r\n"
        "  ; about the node types\r\n"
        "[NodeType1]\r\n"
        "ICON=Gr\xF6\xDF" "e\r\n";
    struct Case { const char* name; std::string before; const char* section; const char* key; std::string value;
                  std::string after; };
    // Everything behind the equals sign is replaced, "; green" included, since a remark there is
    // part of the value; the blanks before the sign stay. Added lines take the line break the file
    // already uses, LF if it has none. A missing final break is supplied only when a line is
    // appended: in "lone CR, existing key" the end stays open.
    const Case cases[] = {
        {"existing key, in place", crlf, "Global", "OkColor", "10",
         "; QuvDiag settings\r\n[GLOBAL]\r\n  OKCOLOR =10\r\nErrColor=4\r\nokcolor=the second one stays\r\n\r\n"
         "  ; about the node types\r\n[NodeType1]\r\nICON=Gr\xF6\xDF" "e\r\n"},
        {"new key after the last non-blank line of its section, a remark included", crlf, "GLOBAL", "NRColor", "6",
         "; QuvDiag settings\r\n[GLOBAL]\r\n  OKCOLOR =  2   ; green\r\nErrColor=4\r\nokcolor=the second one stays\r\n"
         "\r\n  ; about the node types\r\nNRColor=6\r\n[NodeType1]\r\nICON=Gr\xF6\xDF" "e\r\n"},
        {"new section at the end", crlf, "RoboName", "Robot1", "R\u00E4", crlf + "[RoboName]\r\nRobot1=R\xE4\r\n"},
        {"last section, new key", crlf, "nodetype1", "LABEL1", "x", crlf + "LABEL1=x\r\n"},
        {"no break at the end, new key", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"no break at the end, new section", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"section header only", "[A]\n\n\n[B]\n", "A", "k", "v", "[A]\nk=v\n\n\n[B]\n"},
        {"empty file", "", "S", "K", "V", "[S]\nK=V\n"},
        {"value cut at NUL", "[S]\n", "S", "K", std::string("ab\0cd", 5), "[S]\nK=ab\n"},
        {"unrepresentable character", "[S]\n", "S", "K", "\u0101", "[S]\nK=?\n"},
        {"lone CR, existing key", "[A]\rx=1\r[B]\ry=2", "A", "x", "9", "[A]\rx=9\r[B]\ry=2"},
        {"lone CR, new key", "[A]\rx=1\r[B]\ry=2\r", "a", "k", "v", "[A]\rx=1\rk=v\r[B]\ry=2\r"},
        {"lone CR, new section", "[A]\rx=1\r", "C", "k", "v", "[A]\rx=1\r[C]\rk=v\r"},
        {"lone CR, no break at the end", "[A]\rx=1", "A", "y", "2", "[A]\rx=1\ry=2\r"},
    };
    for (const auto& c : cases) {
        putBytes(file, c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.name;
        EXPECT_EQ(bytesOf(file), c.after) << c.name;
    }
}

// Found by fuzzing: a write cut the names at NUL, the read of the same names did not find the entry.
TEST_F(IniFile, ReadCutsNamesAndDefaultAtNulAsWriteDoes)
{
    // The explicit length keeps the NUL inside the string; without it the constructor would stop
    // there and nothing would be tested.
    const std::string section("S\0x", 3);
    const std::string key("k\0y", 3);
    EXPECT_TRUE(WritePrivateProfileString(section, key, "v", file));
    EXPECT_EQ(bytesOf(file), "[S]\nk=v\n");
    EXPECT_EQ(GetPrivateProfileString(section, key, "", 50, file), "v");
    EXPECT_EQ(GetPrivateProfileString("S", "missing", std::string("de\0f", 4), 50, file), "de");
}

TEST_F(IniFile, WriteCreatesAMissingFileButNoFolder)
{
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "Gr\u00F6\u00DFe", file));
    EXPECT_EQ(bytesOf(file), "[S]\nK=Gr\xF6\xDF" "e\n");  // windows-1252 bytes
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", 50, file), "Gr\u00F6\u00DFe");

    // The parent folder is missing, so the write fails and must not create it as a side effect.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", folder / "missing/test.ini"));
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(IniFile, EntriesThatWouldBreakTheFileAreRefused)
{
    const std::string before = "[S]\nK=old\n";
    struct Case { const char* section; const char* key; const char* value; };
    // Each entry would read back as something else: the first would add a section, "K=x" would
    // become key K with value "x=v", and ";K" would be a comment. Names that are empty or blank
    // could not be found again.
    const Case cases[] = {
        {"S", "K", "line\n[Injected]\nx=1"}, {"S", "K", "cr\r"}, {"S\n", "K", "v"}, {"S", "K=x", "v"},
        {"S", "[K]", "v"}, {"S", ";K", "v"}, {"", "K", "v"}, {"S", "  ", "v"},
    };
    for (const auto& c : cases) {
        putBytes(file, before);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.key << "=" << c.value;
        // A refusal must come before the file is touched, so the bytes are compared as well as the
        // result.
        EXPECT_EQ(bytesOf(file), before) << c.key << "=" << c.value;
    }
}

TEST_F(IniFile, ReadOnlyFileOrFolderRefusesTheWrite)
{
    const std::string before = "[S]\nK=old\n";
    putBytes(file, before);
    // A rename needs write permission on the folder, not on the file it replaces, so a read-only
    // file is respected only if the write checks for it.
    fs::permissions(file, fs::perms(0444));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", file));
    EXPECT_EQ(bytesOf(file), before);
    fs::permissions(file, fs::perms(0644));

    // The replacement is created in the folder, so a read-only folder refuses updates as well
    // as new files.
    fs::permissions(folder, fs::perms(0555));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", file));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", folder / "new.ini"));
    // The folder becomes writable again before the checks, so that the temporary installation can
    // be removed at the end.
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(bytesOf(file), before);
    // No temporary file may remain after a refused write.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFile, InterruptedWriteLeavesTheOldFile)
{
    const std::string before = "[S]\nK=old\n";
    putBytes(file, before);
    std::string seen;
    // The hook runs when the replacement is complete but not yet in place. Its exception does not
    // reach the caller: the write turns it into false and removes the temporary file.
    setBeforeRenameHook([&](const fs::path& temp) {
        // The temporary file must share the folder, as a rename is atomic only within one file
        // system.
        EXPECT_EQ(temp.parent_path(), file.parent_path());
        seen = bytesOf(temp);
        throw std::runtime_error("power cut");
    });
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", file));
    EXPECT_EQ(seen, "[S]\nK=new\n");  // the whole new file was on disk before the rename
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFile, WriteKeepsTheModeBits)
{
    putBytes(file, "[S]\nK=old\n");
    // The replacement is a new file, so the mode has to be carried over. 0664 is the telling case,
    // since a usual umask of 022 would reduce it to 0644. The value written is the mode in
    // decimal, 416 for 0640, so each round changes the content.
    for (unsigned mode : {0640u, 0600u, 0664u}) {
        fs::permissions(file, fs::perms(mode));
        EXPECT_TRUE(WritePrivateProfileString("S", "K", std::to_string(mode), file));
        EXPECT_EQ(modeOf(file), mode);
    }
}

TEST_F(IniFile, WriteThroughASymlinkReplacesItsTarget)
{
    putBytes(file, "[S]\nK=old\n");
    // Renaming onto the link itself would put a regular file in its place and leave the target
    // old, so the write must follow the link first.
    fs::create_symlink(file, folder / "link.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "new", folder / "link.ini"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    EXPECT_EQ(bytesOf(file), "[S]\nK=new\n");
}

}  // namespace
}  // namespace quv::platform
