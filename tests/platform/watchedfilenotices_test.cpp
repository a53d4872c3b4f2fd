// A watched file with the kernel's notices: the look at an aged version asks the file system only
// when a notice named the file, and every edit is seen at the next look all the same. The tests'
// wall clock runs an hour ahead, so that every version has aged at once; their steady clock
// stands still unless a test moves it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/file_edits.h"
#include "common/temp_folder.h"
#include "platform/clock.h"
#include "platform/watchedfile.h"
#include "platform/watchedfilenotices.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;
using Look = WatchedFile::Look;

class AheadClock : public Clock {
public:
    std::chrono::steady_clock::time_point steadyNow() const override { return start + later; }
    std::chrono::system_clock::time_point wallNow() const override
    {
        return std::chrono::system_clock::now() + std::chrono::hours(1);
    }
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration later{};
};

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }

class Notices : public ::testing::Test {
protected:
    Notices()
    {
        watched.setClock(&clock);
        watched.setNotices(&notices);
        if (!notices.active()) ADD_FAILURE() << "the kernel offers no inotify instance here";
    }
    // One round of the owner: the notices collected, then the look.
    Look look()
    {
        notices.collect();
        return watched.look();
    }

    AheadClock clock;
    WatchedFileNotices notices{clock};
    test::TempFolder folder;
    const fs::path dir = fs::canonical(folder.path());
    const fs::path file = dir / "watched.txt";
    WatchedFile watched{file};
};

TEST_F(Notices, AnAgedFileNothingTouchedIsNotAskedAgain)
{
    put(file, "value=1\n");
    ASSERT_EQ(look(), Look::Changed);
    EXPECT_EQ(look(), Look::Unchanged);
    EXPECT_TRUE(notices.quiet(file));
    // Other files of the folder touch nothing of it.
    put(dir / "other.txt", "x");
    notices.collect();
    EXPECT_TRUE(notices.quiet(file));
}

// Both ways of asking: a stat first, or the file opened at once.
TEST_F(Notices, EveryEditOfAnAgedFileIsSeenAtTheNextLook)
{
    for (const bool opensFirst : {false, true}) {
        watched.setOpensFirst(opensFirst);
        for (const auto& edit : test::fileEdits()) {
            SCOPED_TRACE(std::string(edit.name) + (opensFirst ? ", opened first" : ", stat first"));
            put(file, "value=1\n");
            ASSERT_EQ(look(), Look::Changed);
            ASSERT_EQ(look(), Look::Unchanged);
            EXPECT_TRUE(notices.quiet(file));
            const std::string bytes = edit.keepsSize ? "value=2\n" : "value=22\n";
            edit.apply(file, bytes);
            EXPECT_EQ(look(), Look::Changed);
            EXPECT_EQ(watched.bytes(), bytes);
            EXPECT_EQ(look(), Look::Unchanged);
        }
    }
}

// A covered file replaced by a link: the look finds the link and takes the file out of the
// notices' cover, so that an edit of the target elsewhere is seen all the same.
TEST_F(Notices, AFileThatBecomesALinkIsAskedAtEveryLookFromThen)
{
    fs::create_directories(dir / "elsewhere");
    for (const bool opensFirst : {false, true}) {
        SCOPED_TRACE(opensFirst ? "opened first" : "stat first");
        WatchedFileNotices fresh{clock};
        WatchedFile w(file);
        w.setClock(&clock);
        w.setNotices(&fresh);
        w.setOpensFirst(opensFirst);
        const auto lookAgain = [&] {
            fresh.collect();
            return w.look();
        };
        fs::remove(file);
        put(file, "plain\n");
        ASSERT_EQ(lookAgain(), Look::Changed);
        ASSERT_EQ(lookAgain(), Look::Unchanged);
        ASSERT_TRUE(fresh.quiet(file));
        const fs::path target = dir / "elsewhere" / (opensFirst ? "b.txt" : "a.txt");
        put(target, "target 1\n");
        fs::remove(file);
        fs::create_symlink(target, file);
        EXPECT_EQ(lookAgain(), Look::Changed);
        EXPECT_EQ(w.bytes(), "target 1\n");
        EXPECT_EQ(lookAgain(), Look::Unchanged);
        EXPECT_FALSE(fresh.quiet(file));
        put(target, "target 22\n");
        EXPECT_EQ(lookAgain(), Look::Changed);
        EXPECT_EQ(w.bytes(), "target 22\n");
    }
}

TEST_F(Notices, RemovalAndTheFolderGoingAwayAreSeen)
{
    put(file, "first\n");
    ASSERT_EQ(look(), Look::Changed);
    ASSERT_EQ(look(), Look::Unchanged);
    fs::remove(file);
    EXPECT_EQ(look(), Look::Unreadable);
    put(file, "second\n");
    EXPECT_EQ(look(), Look::Changed);
    ASSERT_EQ(look(), Look::Unchanged);

    // The whole folder removed and made anew: its watch is gone, the new one is watched.
    fs::remove_all(dir);
    fs::create_directories(dir);
    put(file, "third\n");
    EXPECT_EQ(look(), Look::Changed);
    EXPECT_EQ(watched.bytes(), "third\n");
    ASSERT_EQ(look(), Look::Unchanged);
    put(file, "fourth\n");
    EXPECT_EQ(look(), Look::Changed);
}

// The notices of a link's folder say nothing of its target: such a file, and one on a relative
// path (whose folder depends on the current folder), is asked at every look.
TEST_F(Notices, WhatTheNoticesCannotCoverIsAskedAtEveryLook)
{
    fs::create_directories(dir / "elsewhere");
    put(dir / "elsewhere" / "target.txt", "first\n");
    fs::create_symlink(dir / "elsewhere" / "target.txt", file);
    ASSERT_EQ(look(), Look::Changed);
    EXPECT_EQ(look(), Look::Unchanged);
    EXPECT_FALSE(notices.quiet(file));
    put(dir / "elsewhere" / "target.txt", "second\n");
    EXPECT_EQ(look(), Look::Changed);

    fs::create_directories(dir / "linked");
    fs::create_directory_symlink(dir / "linked", dir / "link");
    for (const fs::path& path : {dir / "link" / "watched.txt", fs::relative(dir / "linked" / "watched.txt")}) {
        put(dir / "linked" / "watched.txt", "one\n");
        WatchedFile w(path);
        w.setClock(&clock);
        w.setNotices(&notices);
        notices.collect();
        ASSERT_EQ(w.look(), Look::Changed) << path;
        notices.collect();
        EXPECT_EQ(w.look(), Look::Unchanged) << path;
        EXPECT_FALSE(notices.quiet(path)) << path;
    }
}

// More notices than the kernel queues: the edit's own may be dropped, so every file counts as
// touched.
TEST_F(Notices, AnOverflowingQueueTouchesEveryFile)
{
    int queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    put(file, "first\n");
    ASSERT_EQ(look(), Look::Changed);
    ASSERT_EQ(look(), Look::Unchanged);
    // A write and a close each, alternating, so that the kernel merges none of them.
    for (int i = 0; i <= queued; ++i) put(dir / "noise.txt", "x");
    put(file, "second\n");
    EXPECT_EQ(look(), Look::Changed);
    EXPECT_EQ(watched.bytes(), "second\n");
}

// A folder above the file's own that is renamed and replaced says nothing to the notices of the
// file's folder: within a second the file is asked again all the same.
TEST_F(Notices, AQuietFileIsAskedAgainWithinASecond)
{
    const fs::path inner = dir / "outer" / "inner";
    fs::create_directories(inner);
    put(inner / "watched.txt", "first\n");
    WatchedFile w(inner / "watched.txt");
    w.setClock(&clock);
    w.setNotices(&notices);
    notices.collect();
    ASSERT_EQ(w.look(), Look::Changed);
    fs::rename(dir / "outer", dir / "old");
    fs::create_directories(inner);
    put(inner / "watched.txt", "second\n");
    clock.later = std::chrono::milliseconds(1100);
    notices.collect();
    EXPECT_EQ(w.look(), Look::Changed);
    EXPECT_EQ(w.bytes(), "second\n");
}

// Within a round (one poll) an instance collects once: an edit after that is seen at the next
// round, as an edit just after the poll would be.
TEST_F(Notices, ARoundCollectsOnceAndTheNextRoundSeesWhatCameAfter)
{
    put(file, "first\n");
    ASSERT_EQ(look(), Look::Changed);
    ASSERT_EQ(look(), Look::Unchanged);
    {
        const WatchedFileNotices::Round round;
        notices.collect();
        put(file, "second\n");
        notices.collect();  // the round's second: takes nothing in
        EXPECT_EQ(watched.look(), Look::Unchanged);
    }
    {
        const WatchedFileNotices::Round round;
        notices.collect();
        EXPECT_EQ(watched.look(), Look::Changed);
        EXPECT_EQ(watched.bytes(), "second\n");
    }
}

// Notices collected by another reader between a look's question and its answer may be of an
// edit after the question: the file stays touched and is asked again.
TEST_F(Notices, ANoticeTakenInWhileALookAsksLeavesTheFileTouched)
{
    put(file, "first\n");
    ASSERT_EQ(look(), Look::Changed);
    ASSERT_EQ(look(), Look::Unchanged);
    put(file, "second\n");
    notices.collect();
    ASSERT_FALSE(notices.quiet(file));
    notices.prepare(file);   // a look starts to ask
    put(file, "third\n");   // an edit after its question
    notices.collect();       // taken in by another reader
    notices.settle(file);    // the look's answer
    EXPECT_FALSE(notices.quiet(file));
}

// A child made by fork reads notices of its own, so that it takes none of the parent's.
TEST_F(Notices, AForkedChildTakesNoNoticeOfTheParent)
{
    put(file, "first\n");
    ASSERT_EQ(look(), Look::Changed);
    ASSERT_EQ(look(), Look::Unchanged);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 0;
        ::close(go[1]);
        const bool told = ::read(go[0], &c, 1) == 1;
        notices.collect();
        ::_exit(told ? 0 : 1);
    }
    ::close(go[0]);
    put(file, "second\n");
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(look(), Look::Changed);
    EXPECT_EQ(watched.bytes(), "second\n");
}

}  // namespace
}  // namespace quv::platform
