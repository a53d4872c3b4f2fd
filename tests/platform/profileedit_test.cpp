// Several writes to one profile file in one replacement, and the removal of what killed
// replacements left behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <vector>

#include "common/temp_installation.h"
#include "common/file_bytes.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/inifile_p.h"
#include "platform/platform.h"
#include "platform/profileedit.h"
#include "platform/textfile.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;

using test::bytesOf;
using test::namesIn;
using test::putBytes;

ino_t inodeOf(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_ino;
}

class ProfileEditTest : public ::testing::Test {
protected:
    ProfileEditTest()
    {
        fs::create_directories(folder);
        setBeforeRenameHook([this](const fs::path&) { ++replacements; });
    }
    ~ProfileEditTest() override { setBeforeRenameHook({}); }
    test::TempInstallation inst;
    fs::path folder = inst.driveC() / "DOV";
    fs::path file = folder / "test.ini";
    int replacements = 0;
};

const char* const kStart = "; kept\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny='two'\r\n; end\r\n";

// The writes of one edit give the file that the same writes made one by one give, with one
// replacement instead of one each.
TEST_F(ProfileEditTest, WritesInOrderAsSingleWritesDoInOneReplacement)
{
    struct Write { const char* section; const char* key; const char* value; };
    const Write writes[] = {
        {"A", "x", "\"new\""},      // replaced in its line, the blanks before '=' kept
        {"a", "z", "added"},        // added after the last non-blank line of its section
        {"C", "k", "1"},            // a new section at the end
        {"c", "k", "2"},            // a key written twice: the last value stays
        {"C", "m", "3"},            // a key added to the section the edit added
        {" B ", " Y ", "\"'q'\""},  // names trimmed and matched without regard to case
    };
    const fs::path single = folder / "single.ini";
    putBytes(file, kStart);
    putBytes(single, kStart);
    for (const Write& w : writes) ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, single));
    replacements = 0;

    ProfileEdit edit(file);
    for (const Write& w : writes) ASSERT_TRUE(edit.set(w.section, w.key, w.value));
    EXPECT_EQ(replacements, 0);  // nothing touches the file before commit
    EXPECT_EQ(bytesOf(file), kStart);
    ASSERT_TRUE(edit.commit());
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(bytesOf(file), bytesOf(single));
    EXPECT_EQ(bytesOf(file), "; kept\r\n[A]\r\nx =\"new\"\r\nz=added\r\n\r\n[B]\r\ny=\"'q'\"\r\n; end\r\n[C]\r\nk=2\r\nm=3\r\n");
}

// The file is split once for all the writes of an edit: whatever shape it has, the bytes are
// those of the same writes made one by one, each splitting the file anew. The writes go back to
// lines an earlier write of the edit added or changed, to sections it added, before and after a
// later section was added, and to names the codec cannot hold (a single write finds such a
// name in no line, so each such write adds it again).
TEST_F(ProfileEditTest, OneSplitGivesTheBytesOfSingleWritesWhateverTheFile)
{
    struct Write { const char* section; const char* key; const char* value; };
    const Write writes[] = {
        {"A", "k", "v1"},        {"A", "new", "v2"},  {"a", "NEW", "v3"},  {"Z", "z1", "v4"},
        {"A", "later", "v5"},    {"z", "z2", "v6"},   {"Y", "y", "v7"},    {"Z", "z3", "v8"},
        {"B", "j", "w"},         {"\xE5\xAD\x97", "k", "1"},             {"\xE5\xAD\x97", "k", "2"},
        {"?", "k", "3"},         {"A", "\xE5\xAD\x97", "x"},            {"A", "\xE5\xAD\x97", "y"},
        {"A", "?", "z"},         {"Z", "z1", "last"},
    };
    const char* const files[] = {
        "",
        "x",
        "[A]",
        "[A]\nk=1",
        "\xEF\xBB\xBF[A]\r\nk=1\r\n",
        "[A]\rk=1\r\r[B]\rj=2\r",
        "[A]\nk=1\n\n\n[a]\nk=9\nnew=3\n",
        "top=1\n[A]\n;c\nk = 1 \n  \n[B]\n",
        "[A]\r\nk=1\n[B]\rj=2",
        "[B]\nj=1\n[A]\n=x\n[A]\nk=2\n[Z]\n",
        // Lone CRs first, then empty lines ending in LF after the section's last line: a key
        // added there ends in CR LF, and the empty line goes.
        "[A]\rk=1\n\n\n[B]\rj=2\n\n",
        "a\r|x[A]\nb\n1]=A[k\n\n[A]\nb\n1]=A[k\n\n",
    };
    const fs::path single = folder / "single.ini";
    for (const char* start : files) {
        SCOPED_TRACE(testing::PrintToString(std::string(start)));
        putBytes(file, start);
        putBytes(single, start);
        for (const Write& w : writes) ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, single));
        ProfileEdit edit(file);
        for (const Write& w : writes) ASSERT_TRUE(edit.set(w.section, w.key, w.value));
        ASSERT_TRUE(edit.commit());
        EXPECT_EQ(bytesOf(file), bytesOf(single));
    }
}

// An edit that only adds keys decides on the reader's parse of the file when the reader keeps
// one of its very version; so the reader and the writer must find the same keys in every file.
TEST_F(ProfileEditTest, TheReaderAndTheWriterFindTheSameKeys)
{
    const char* const files[] = {
        "",
        "k=1\n[A]\n",
        "\xEF\xBB\xBF[A]\r\nk=1\r\n",
        "[A]\rk=1\r[B]\rj = 2 \r",
        "[A]\nk=1\n[a]\nm=2\n",
        "[ A ]\n K =1\n;j=2\n[B\nj=3\n",
        "[A]]\nk=1\n[]\nx=1\n=y\n",
        "[\xE4]\n\xE4=1\n",
    };
    const std::pair<const char*, const char*> keys[] = {
        {"A", "k"}, {"a", "K"}, {"A", "m"}, {"B", "j"}, {"A", "j"}, {"A]", "k"},
        {"A", "x"}, {"\xC3\xA4", "\xC3\xA4"}, {"\xC3\x84", "\xC3\xA4"},
    };
    const Codec& codec = current().codec();
    for (const char* bytes : files) {
        const detail::ProfileText text(bytes, codec);
        for (const auto& [section, key] : keys) {
            SCOPED_TRACE(testing::PrintToString(std::string(bytes)) + " " + section + "/" + key);
            EXPECT_EQ(text.has(section, key), detail::profileValue(bytes, section, key, codec).has_value());
        }
    }
}

TEST_F(ProfileEditTest, AddKeepsALineThatIsThereByteForByte)
{
    putBytes(file, "[S]\n  K =  'old'  \n");
    ProfileEdit edit(file);
    EXPECT_TRUE(edit.add("s", "k", "\"new\""));
    EXPECT_TRUE(edit.add("S", "M", "\"added\""));
    EXPECT_TRUE(edit.add("S", "M", "\"second\""));  // there by now: the first add stays
    // A key found in a section the reader falls back to is not missing; one found nowhere is.
    EXPECT_TRUE(edit.add("T", "K", "\"shadow\"", {"x", "s"}));
    EXPECT_TRUE(edit.add("T", "N", "\"new\"", {"S"}));
    ASSERT_TRUE(edit.commit());
    EXPECT_EQ(bytesOf(file), "[S]\n  K =  'old'  \nM=\"added\"\n[T]\nN=\"new\"\n");
}

// A refused entry is refused alone; the others are put in place.
TEST_F(ProfileEditTest, ARefusedEntryLeavesTheOthers)
{
    putBytes(file, "[S]\nK=old\n");
    ProfileEdit edit(file);
    EXPECT_FALSE(edit.set("S", "K", "two\nlines"));
    EXPECT_FALSE(edit.set("S", "[K]", "header"));
    EXPECT_FALSE(edit.add("", "K", "no section"));
    EXPECT_TRUE(edit.set("S", "L", "fine"));
    ASSERT_TRUE(edit.commit());
    EXPECT_EQ(bytesOf(file), "[S]\nK=old\nL=fine\n");
}

// Writes that leave every byte as it is do not replace the file; a file that could not be
// written fails the commit all the same.
TEST_F(ProfileEditTest, AnEditThatChangesNothingLeavesTheFileInPlace)
{
    putBytes(file, "[S]\nK=\"same\"\n");
    const ino_t inode = inodeOf(file);
    {
        ProfileEdit edit(file);
        edit.set("S", "K", "\"same\"");
        edit.add("S", "K", "other");
        EXPECT_TRUE(edit.commit());
        // What the commit found, for the reader after it.
        struct stat seen {};
        ASSERT_TRUE(edit.leftInPlace(seen));
        EXPECT_EQ(seen.st_ino, inode);
    }
    EXPECT_EQ(replacements, 0);
    EXPECT_EQ(inodeOf(file), inode);
    {
        const fs::path changed = folder / "changed.ini";
        putBytes(changed, "[S]\nK=1\n");
        ProfileEdit edit(changed);
        edit.set("S", "K", "2");
        EXPECT_TRUE(edit.commit());
        struct stat seen {};
        EXPECT_FALSE(edit.leftInPlace(seen)) << "replaced";
        replacements = 0;
    }

    fs::permissions(file, fs::perms(0444));
    ProfileEdit edit(file);
    edit.set("S", "K", "\"same\"");
    EXPECT_FALSE(edit.commit());
    fs::permissions(file, fs::perms(0644));

    ProfileEdit none(folder / "missing.ini");
    EXPECT_TRUE(none.commit());
    EXPECT_FALSE(fs::exists(folder / "missing.ini"));
}

// Whether a missing file is made is decided at the commit: the writes meant for a new file join
// the others only then; an edit that may not make the file writes nothing at all.
TEST_F(ProfileEditTest, AMissingFileIsMadeWithItsNewFileWritesOrNotAtAll)
{
    struct Case {
        const char* name;
        bool exists;
        bool mayCreate;
        bool committed;
        bool created;
        ProfileEdit::Problem problem;
        const char* bytes;  // nullptr: no file afterwards
    };
    const Case cases[] = {
        {"missing, may be made", false, true, true, true, ProfileEdit::Problem::None, "[S]\nK=\"v\"\nN=\"new\"\n[T]\nM=1\n"},
        {"missing, may not be made", false, false, false, false, ProfileEdit::Problem::Missing, nullptr},
        {"there: the new-file writes stay out", true, true, true, false, ProfileEdit::Problem::None, "[S]\nK=\"v\"\n"},
        {"there, may not be made: made already", true, false, true, false, ProfileEdit::Problem::None, "[S]\nK=\"v\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.exists) putBytes(file, "[S]\nK=old\n");
        ProfileEdit edit(file);
        edit.setMayCreate(c.mayCreate);
        EXPECT_TRUE(edit.set("S", "K", "\"v\""));
        EXPECT_TRUE(edit.setInNewFile("S", "N", "\"new\""));
        EXPECT_TRUE(edit.setInNewFile("T", "M", "1"));
        EXPECT_FALSE(edit.setInNewFile("T", "X", "two\nlines"));  // refused as every write is
        EXPECT_EQ(edit.commit(), c.committed);
        EXPECT_EQ(edit.created(), c.created);
        EXPECT_EQ(edit.problem(), c.problem);
        if (c.bytes) {
            EXPECT_EQ(bytesOf(file), c.bytes);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// The decision on a missing file can be left to the commit: it is asked for only when the file
// is missing, and what it adds joins the writes then.
TEST_F(ProfileEditTest, ANewFileIsDecidedOnlyWhenTheFileIsMissing)
{
    struct Case {
        const char* name;
        bool exists;
        bool may;
        bool committed;
        int asked;
        const char* bytes;  // nullptr: no file afterwards
    };
    const Case cases[] = {
        {"missing, may be made", false, true, true, 1, "[S]\nK=\"v\"\n[T]\nM=1\n"},
        {"missing, may not be made", false, false, false, 1, nullptr},
        {"there: not asked", true, false, true, 0, "[S]\nK=\"v\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.exists) putBytes(file, "[S]\nK=old\n");
        int asked = 0;
        ProfileEdit edit(file);
        edit.setMayCreate(!c.may);  // the decision takes its place
        edit.setNewFile([&](ProfileEdit& anew) {
            ++asked;
            EXPECT_TRUE(anew.setInNewFile("T", "M", "1"));
            return c.may;
        });
        EXPECT_TRUE(edit.set("S", "K", "\"v\""));
        EXPECT_EQ(edit.commit(), c.committed);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(edit.problem(), c.committed ? ProfileEdit::Problem::None : ProfileEdit::Problem::Missing);
        if (c.bytes) {
            EXPECT_EQ(bytesOf(file), c.bytes);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// A commit that writes nothing says why; the file stays as it was.
TEST_F(ProfileEditTest, AFailedCommitSaysWhy)
{
    using P = ProfileEdit::Problem;
    const fs::path sub = folder / "sub";
    struct Case {
        const char* name;
        std::function<fs::path()> arrange;  // returns the file to edit
        P problem;
    };
    const Case cases[] = {
        {"no path", [] { return fs::path(); }, P::NoPath},
        {"read-only file", [&] { putBytes(file, "[S]\nK=1\n"); fs::permissions(file, fs::perms(0444)); return file; }, P::ReadOnly},
        {"a folder in its place", [&] { fs::create_directories(sub / "dir.ini"); return sub / "dir.ini"; }, P::NotAFile},
        {"no folder", [&] { return folder / "nowhere" / "x.ini"; }, P::NoFolder},
        {"a file on the way", [&] { putBytes(folder / "plain", "x"); return folder / "plain" / "x.ini"; }, P::NoFolder},
        {"a link to nothing", [&] { fs::create_symlink(folder / "gone.ini", folder / "link.ini"); return folder / "link.ini"; }, P::NoFolder},
        {"read-only folder", [&] { fs::create_directories(sub); fs::permissions(sub, fs::perms(0555)); return sub / "x.ini"; }, P::FolderReadOnly},
        {"beyond the INI limit", [&] { putBytes(file, std::string(limits::kIni + 1, 'x')); return file; }, P::Unreadable},
        {"the replacement fails", [&] {
             putBytes(file, "[S]\nK=1\n");
             setBeforeRenameHook([](const fs::path&) { throw std::runtime_error("power cut"); });
             return file;
         }, P::NotReplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = c.arrange();
        const std::string before = fs::is_regular_file(target) ? bytesOf(target) : std::string();
        ProfileEdit edit(target);
        edit.set("S", "K", "2");
        EXPECT_FALSE(edit.commit());
        EXPECT_EQ(edit.problem(), c.problem);
        EXPECT_FALSE(edit.created());
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(bytesOf(target), before);
        }
        setBeforeRenameHook([this](const fs::path&) { ++replacements; });
        std::error_code ec;
        fs::permissions(sub, fs::perms(0755), ec);
        fs::permissions(file, fs::perms(0644), ec);
        fs::remove_all(sub, ec);
        fs::remove(file, ec);
        fs::remove(folder / "link.ini", ec);
        fs::remove(folder / "plain", ec);
    }
}

// A writer killed before its rename leaves its temporary file; the next replacement of the same
// file removes it. Temporary files a live writer holds, other files' and names of another shape
// stay.
TEST_F(ProfileEditTest, TheNextReplacementRemovesLeftoversOfKilledWriters)
{
    putBytes(file, "[S]\nK=old\n");
    for (const char* name : {".test.ini.tmp42", ".test.ini.tmp999999", ".test.ini.tmp43", ".test.ini.tmp1234567",
                             ".test.ini.tmpabc", ".other.ini.tmp1", "test.ini.tmp2"})
        putBytes(folder / name, "[S]\nK=torn");
    fs::create_directory(folder / ".test.ini.tmp5");
    // A writer at work holds its file locked.
    const int busy = ::open((folder / ".test.ini.tmp43").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(WritePrivateProfileString("S", "K", "new", file));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".other.ini.tmp1", ".test.ini.tmp1234567", ".test.ini.tmp43",
                                                         ".test.ini.tmp5", ".test.ini.tmpabc", "test.ini", "test.ini.tmp2"}));
    ::close(busy);
    removeLeftoverTemps(file);
    EXPECT_FALSE(fs::exists(folder / ".test.ini.tmp43"));
    EXPECT_EQ(bytesOf(file), "[S]\nK=new\n");
}

}  // namespace
}  // namespace quv::platform
