#pragma once
// A program run as a child process of a test (found on PATH unless named by a path): what it writes to standard output and error is
// read through a pipe, its standard input (when asked for) is written through another, and it is
// taken down with SIGTERM at the end (SIGKILL when it does not go). Every wait is bounded.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quv::test {

class ChildProcess {
public:
    struct Environment {
        std::vector<std::string> unset;  // names taken out of the test's environment
        std::vector<std::string> set;    // NAME=VALUE put in
    };
    ChildProcess(const std::vector<std::string>& argv, const Environment& environment = {}, bool withInput = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const noexcept { return pid_; }
    // Everything it wrote until text appeared, its output ended, or the limit passed.
    std::string readUntil(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The next whole line it writes (without the line break); nullopt at its end or after limit.
    std::optional<std::string> nextLine(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Writes to its standard input; false when it cannot (closed, or not asked for).
    bool write(const std::string& text);
    // Its exit status once it ended by itself within limit; nullopt while it still runs.
    std::optional<int> exitStatus(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // SIGTERM, then its exit status (128 + signal when a signal ended it); SIGKILL after limit.
    std::optional<int> terminate(std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    bool readSome(std::chrono::steady_clock::time_point until);
    // Reads what is there; false at the end of the output.
    bool readChunk();
    pid_t pid_ = -1;
    int pidfd_ = -1;  // Linux 5.3 and later
    int out_ = -1;
    int in_ = -1;
    std::string said_;
    std::size_t lineStart_ = 0;
    std::optional<int> status_;
};

// A server program a test starts in the background (a broker, a database): its standard output
// and error go to log (made anew), its standard input is /dev/null. Its pid; -1 when it did not
// start.
pid_t spawnServer(const std::vector<std::string>& argv, const std::filesystem::path& log);
// Stops it: signal, then SIGKILL when it has not ended after limit; either way it is reaped.
void stopServer(pid_t pid, int signal, std::chrono::milliseconds limit);

}  // namespace quv::test
