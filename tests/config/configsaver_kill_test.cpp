// A save killed at a random moment: the file is the one before the save or the one after it,
// byte for byte, never a mix; what the killed save left beside it is gone after the next save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "config_fixture.h"

namespace quv {
namespace {

namespace fs = std::filesystem;
constexpr uint8_t kTPX = 15, kPWR = 10, kGPB = 8;

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void putBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void sleepMicroseconds(long us)
{
    timespec t{us / 1'000'000, (us % 1'000'000) * 1000};
    while (::nanosleep(&t, &t) != 0) {
    }
}

class SaveConfKilled : public test::ConfigTest {
protected:
    // A child process that saves and ends; nothing of the test runs on in it.
    pid_t startSave()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            view.SaveConf();
            ::_exit(0);
        }
        return pid;
    }
    static int waitFor(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    // Names in the file's folder other than the file.
    std::size_t othersInFolder() const
    {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(ini.parent_path())) n += e.path().filename() != ini.filename();
        return n;
    }
    fs::path ini;
};

TEST_F(SaveConfKilled, AtAnyMomentLeavesTheOldOrTheNewFile)
{
    nodes({kTPX, kPWR, kGPB});
    file(test::configuration({{"TPX", "TPX"}, {"PWR", "PWR"}, {"GPB", "GPB"}}, {1, 2, 3}));
    open();
    ini = inst.native(kIni);
    for (const char* key : {"OkVal", "LABEL1_TPX_VAL", "NOTE_PWR_VAL", "HIDE_GPB_VAL", "R_3"}) edit(key, std::string("new ") + key);
    const std::string oldBytes = bytesOf(ini);

    // Whole saves first, to know the new file and how long a save takes from the fork on
    // (the median of five).
    std::vector<long> durations;
    for (int i = 0; i < 5; ++i) {
        putBytes(ini, oldBytes);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waitFor(startSave()), 0);
        durations.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()));
    }
    std::sort(durations.begin(), durations.end());
    const long saveUs = durations[2];
    const std::string newBytes = bytesOf(ini);
    ASSERT_NE(newBytes, oldBytes);

    // Kill moments spread over the whole save.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", save " + std::to_string(saveUs) + " us");
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, saveUs);
    int oldSeen = 0, newSeen = 0, leftBehind = 0;
    for (int run = 0; run < 1000; ++run) {
        putBytes(ini, oldBytes);
        const pid_t pid = startSave();
        ASSERT_GT(pid, 0);
        sleepMicroseconds(delay(random));
        ::kill(pid, SIGKILL);
        waitFor(pid);
        const std::string now = bytesOf(ini);
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "run " << run << ": a mixed file\n" << now;
        (now == oldBytes ? oldSeen : newSeen)++;
        if (othersInFolder() != 0) {
            ++leftBehind;
            view.SaveConf();
            ASSERT_EQ(othersInFolder(), 0u) << "run " << run << ": the next save left a temporary file";
            ASSERT_EQ(bytesOf(ini), newBytes);
        }
    }
    // Both outcomes must have happened, or the moments missed the save.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
    RecordProperty("old", oldSeen);
    RecordProperty("new", newSeen);
    RecordProperty("leftBehind", leftBehind);
    std::cout << "killed saves: " << oldSeen << " old, " << newSeen << " new, " << leftBehind << " left a temporary file\n";
}

}  // namespace
}  // namespace quv
