/*
 * Pins down when a watched file counts as changed: each test writes real files in a temporary
 * folder and checks what successive looks report. A look compares with what the previous one left,
 * so the order of edits and looks is what each test is about.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/file_edits.h"
#include "common/temp_folder.h"
#include "platform/watchedfile.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;
using Look = WatchedFile::Look;

class Watched : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // next look.
    void put(const std::string& bytes) const { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    // Declared before file, whose initializer calls folder.path().
    test::TempFolder folder;
    fs::path file = folder.path() / "watched.txt";
};

TEST_F(Watched, EveryEditIsSeenAtTheNextLook)
{
    for (const auto& edit : test::fileEdits()) {
        put("value=1\n");
        WatchedFile w(file);
        ASSERT_EQ(w.look(), Look::Changed) << edit.name;
        EXPECT_EQ(w.look(), Look::Unchanged) << edit.name;
        // Size-keeping edits go from 8 bytes to 8, so length alone cannot reveal them; the others
        // grow to 9.
        const std::string bytes = edit.keepsSize ? "value=2\n" : "value=22\n";
        edit.apply(file, bytes);
        EXPECT_EQ(w.look(), Look::Changed) << edit.name;
        EXPECT_EQ(w.bytes(), bytes) << edit.name;
        EXPECT_EQ(w.look(), Look::Unchanged) << edit.name;
    }
}

TEST_F(Watched, RewritingTheSameBytesIsNoChange)
{
    put("same\n");
    WatchedFile w(file);
    ASSERT_EQ(w.look(), Look::Changed);
    put("same\n");
    EXPECT_EQ(w.look(), Look::Unchanged);
    EXPECT_EQ(w.bytes(), "same\n");
}

TEST_F(Watched, WhatCannotBeReadKeepsNothing)
{
    WatchedFile w(file);
    EXPECT_EQ(w.look(), Look::Unreadable);  // missing
    put("back\n");
    EXPECT_EQ(w.look(), Look::Changed);
    fs::remove(file);
    EXPECT_EQ(w.look(), Look::Unreadable);
    EXPECT_TRUE(w.bytes().empty());
    fs::create_directory(file);
    EXPECT_EQ(w.look(), Look::Unreadable);  // a folder in its place
    // The folder must go first, or put could not open a file under that name.
    fs::remove(file);
    put("back\n");
    // Unreadable in between: the same bytes as before count as new.
    EXPECT_EQ(w.look(), Look::Changed);
    EXPECT_EQ(WatchedFile().look(), Look::Unreadable);  // no path at all
}

TEST_F(Watched, AnotherPathForgetsTheFormerFile)
{
    put("first\n");
    // Same bytes as the first file, so only the new path can explain Changed.
    std::ofstream(folder.path() / "other.txt", std::ios::binary) << "first\n";
    WatchedFile w(file);
    ASSERT_EQ(w.look(), Look::Changed);
    w.setPath(folder.path() / "other.txt");
    EXPECT_EQ(w.look(), Look::Changed);
    // Setting the path already held forgets nothing.
    w.setPath(folder.path() / "other.txt");
    EXPECT_EQ(w.look(), Look::Unchanged);
}

}  // namespace
}  // namespace quv::platform
