/*
 * Spawns a program with standard output and error joined in one pipe, then reads, feeds, waits for
 * and stops it. Output collects in said_, which readUntil searches from its beginning and nextLine
 * walks with lineStart_. Both go through readSome, which polls in short slices up to a deadline
 * and leaves the reading to readChunk. exitStatus reads too while it waits, so output arriving
 * then is still found by a later readUntil or nextLine. Once status_ is set the child has been
 * reaped, and its pid is neither signalled nor waited for again.
 */
#include "common/child_process.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quv::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment, bool withInput)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool drop = false;
        for (const auto& name : environment.unset) drop = drop || v.starts_with(name + "=");
        // The name is compared with its '=': a setting "LC_ALL=C" drops an inherited "LC_ALL=de"
        // but not "LC_ALL_X=1". Without the drop the child would get the name twice.
        for (const auto& setting : environment.set) drop = drop || v.starts_with(setting.substr(0, setting.find('=') + 1));
        if (!drop) env.push_back(v);
    }
    env.insert(env.end(), environment.set.begin(), environment.set.end());
    std::vector<std::string> args = argv;
    // These pointers lead into args and env, so neither vector may change or go before the spawn.
    std::vector<char*> a, e;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps the pipe ends out of other programs started meanwhile, where a write end
    // left open would hold off the end of the output. The dup2 copies made below lose the flag, so
    // this child keeps its standard streams.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    int in[2] = {-1, -1};
    if (withInput && ::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDERR_FILENO);
    if (withInput) posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (posix_spawnp(&pid_, a[0], &files, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    // Readable once the child has ended: its end is waited for like its output.
    if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    ::close(out[1]);
    // After a failed spawn nobody holds the write end any more, so the first read finds the end of
    // the output at once.
    out_ = out[0];
    if (withInput) {
        ::close(in[0]);
        in_ = in[1];
    }
}

ChildProcess::~ChildProcess()
{
    // Comes before out_ is closed, because exitStatus empties the pipe while the child shuts down.
    terminate();
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
    if (pidfd_ >= 0) ::close(pidfd_);
}

// False ends the caller's loop: the deadline passed or the output ended. True only says to look
// again, as a chunk came or a slice of at most 200 ms went by.
bool ChildProcess::readSome(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (out_ < 0 || left <= 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200))) <= 0) return true;
    return readChunk();
}

bool ChildProcess::readChunk()
{
    char chunk[512];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    // A read error counts as the end too. With out_ at -1, later readSome calls return false
    // without polling.
    if (n <= 0) {
        ::close(out_);
        out_ = -1;
        return false;
    }
    said_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string ChildProcess::readUntil(const std::string& text, std::chrono::milliseconds limit)
{
    const auto until = Clock::now() + limit;
    while (said_.find(text) == std::string::npos && readSome(until)) {
    }
    return said_;
}

std::optional<std::string> ChildProcess::nextLine(std::chrono::milliseconds limit)
{
    const auto until = Clock::now() + limit;
    // A last line without a break is not returned here; it stays in said_, where readUntil shows
    // it.
    while (said_.find('\n', lineStart_) == std::string::npos)
        if (!readSome(until)) return std::nullopt;
    const auto end = said_.find('\n', lineStart_);
    std::string line = said_.substr(lineStart_, end - lineStart_);
    // For "a\nbc\n" the first call finds the break at 1, returns "a" and sets 2; the next finds it
    // at 4, returns "bc" and sets 5.
    lineStart_ = end + 1;
    return line;
}

bool ChildProcess::write(const std::string& text)
{
    if (in_ < 0) return false;
    const auto old = std::signal(SIGPIPE, SIG_IGN);  // a child that is gone is a false, not our end
    std::size_t done = 0;
    // One write may take only part of the text, so the rest is offered again from done.
    while (done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    std::signal(SIGPIPE, old);
    return done == text.size();
}

std::optional<int> ChildProcess::exitStatus(std::chrono::milliseconds limit)
{
    if (status_ || pid_ <= 0) return status_;
    for (const auto until = Clock::now() + limit;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // A child ended by SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        // Its end or its output, whichever comes first: reading on keeps a child that writes
        // much from blocking on a full pipe.
        pollfd p[2] = {{pidfd_, POLLIN, 0}, {out_, POLLIN, 0}};
        // A closed out_ is left out by passing one entry. The cap of 1000 ms brings waitpid round
        // again even if neither descriptor reports anything.
        const int ready = ::poll(p, out_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready > 0 && out_ >= 0 && (p[1].revents & (POLLIN | POLLHUP)) != 0) readChunk();
    }
}

std::optional<int> ChildProcess::terminate(std::chrono::milliseconds limit)
{
    if (status_ || pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    if (auto s = exitStatus(limit)) return s;
    ::kill(pid_, SIGKILL);
    return exitStatus(std::chrono::seconds(10));
}

pid_t spawnServer(const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    std::vector<std::string> args = argv;
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of the log: it copies that descriptor, so both streams share one
    // file position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], &files, nullptr, a.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

void stopServer(pid_t pid, int signal, std::chrono::milliseconds limit)
{
    // kill takes 0 and negative numbers as process groups or every process, so a server that did
    // not start must stop here.
    if (pid <= 0) return;
    // Its end is waited for on a pidfd (readable once it has ended), not by looking again and again.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ::kill(pid, signal);
    int status = 0;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(limit.count()));
        ::close(pidfd);
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

}  // namespace quv::test
