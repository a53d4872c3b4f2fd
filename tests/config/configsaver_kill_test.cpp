// A save killed at any moment (at each of its system calls in turn): the file is the one before
// the save or the one after it, byte for byte, never a mix; what the killed save left beside it
// is gone after the next save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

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

// Stops of a traced child: each system call it makes stops it twice (entry and exit).
constexpr int kSyscallStop = SIGTRAP | 0x80;

class SaveConfKilled : public test::ConfigTest {
protected:
    // A child process that saves and ends, traced by the test: it stops before the save, and
    // again at every system call it makes. Nothing of the test runs on in it.
    pid_t startTracedSave()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
            ::raise(SIGSTOP);
            view.SaveConf();
            ::_exit(0);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        return pid;
    }
    // Lets the traced child run to its next system-call stop, passing on any other signal it
    // gets; false once it has ended (its exit status in status).
    static bool toNextSyscallStop(pid_t pid, int& status)
    {
        int pass = 0;
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(pass))) != 0) return false;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
            if (WSTOPSIG(status) == kSyscallStop) return true;
            pass = WSTOPSIG(status);
        }
    }
    static void killAndReap(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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

    // A whole save first, to know the new file and how many system-call stops a save makes.
    putBytes(ini, oldBytes);
    const pid_t whole = startTracedSave();
    ASSERT_GT(whole, 0) << "the save cannot be traced (ptrace refused)";
    int status = 0;
    int stops = 0;
    while (toNextSyscallStop(whole, status)) ++stops;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the traced save did not end well: " << status;
    const std::string newBytes = bytesOf(ini);
    ASSERT_NE(newBytes, oldBytes);
    ASSERT_GT(stops, 0);

    // The file changes only in a system call, so a save killed at every stop, from before its
    // first call to after its last, meets every state the file passes through.
    int oldSeen = 0, newSeen = 0, leftBehind = 0;
    for (int at = 0; at <= stops; ++at) {
        putBytes(ini, oldBytes);
        const pid_t pid = startTracedSave();
        ASSERT_GT(pid, 0);
        bool running = true;
        for (int i = 0; i < at && running; ++i) running = toNextSyscallStop(pid, status);
        if (running) killAndReap(pid);
        const std::string now = bytesOf(ini);
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "killed at stop " << at << " of " << stops << ": a mixed file\n" << now;
        (now == oldBytes ? oldSeen : newSeen)++;
        if (othersInFolder() != 0) {
            ++leftBehind;
            view.SaveConf();
            ASSERT_EQ(othersInFolder(), 0u) << "killed at stop " << at << ": the next save left a temporary file";
            ASSERT_EQ(bytesOf(ini), newBytes);
        }
    }
    // Killed before its first call the save left the old file, after its last the new one.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
    RecordProperty("stops", stops);
    RecordProperty("old", oldSeen);
    RecordProperty("new", newSeen);
    RecordProperty("leftBehind", leftBehind);
    std::cout << "saves killed at each of " << stops + 1 << " stops: " << oldSeen << " old, " << newSeen << " new, " << leftBehind
              << " left a temporary file\n";
}

}  // namespace
}  // namespace quv
