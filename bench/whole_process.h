#pragma once
// Whole programs measured side by side: a child process started with an environment of its own,
// its standard output counted line by line on a thread of the benchmark (so that a pipe never
// holds it up and nothing is kept), its CPU time read from the operating system's accounting of
// the process (all its threads, those that ended too), and a virtual X server of the
// benchmark's own for programs that draw on a display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quv::bench {

// A program on PATH (or given by a path); empty when there is none.
inline std::filesystem::path programOnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos) return std::filesystem::exists(name) ? std::filesystem::path(name) : std::filesystem::path();
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// The one-minute load average of the machine, as the measurement's conditions.
inline double loadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

class WholeProcess {
public:
    struct Environment {
        std::vector<std::string> unset;
        std::vector<std::string> set;  // NAME=VALUE
    };

    WholeProcess(const std::vector<std::string>& argv, const Environment& environment = {})
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool dropped = false;
            for (const auto& u : environment.unset) dropped = dropped || u == name;
            for (const auto& s : environment.set) dropped = dropped || s.substr(0, s.find('=')) == name;
            if (!dropped) env.push_back(entry);
        }
        env.insert(env.end(), environment.set.begin(), environment.set.end());
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (::posix_spawn(&pid_, argv.front().c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                for (ssize_t i = 0; i < n; ++i)
                    if (buf[i] == '\n') lines_.fetch_add(1, std::memory_order_relaxed);
            }
            ::close(fd);
        });
    }
    ~WholeProcess()
    {
        stop();
        if (reader_.joinable()) reader_.join();
    }
    WholeProcess(const WholeProcess&) = delete;
    WholeProcess& operator=(const WholeProcess&) = delete;

    bool started() const noexcept { return pid_ > 0; }
    // Whether it still runs (it has not ended by itself).
    bool running()
    {
        if (pid_ <= 0 || ended_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // The process's CPU time at one moment: the operating system's accounting of the whole
    // process in clock ticks (threads that ended included), and each live thread's time in
    // nanoseconds.
    struct CpuSample {
        double ticksSeconds = 0;
        std::map<std::string, double> threadSeconds;
    };
    CpuSample cpuSample() const
    {
        CpuSample s;
        const std::string proc = "/proc/" + std::to_string(pid_);
        std::ifstream in(proc + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), {});
        // The fields after the command's name, which is in parentheses and may hold blanks.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) return s;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::stoull(f);
            if (i == 15) stime = std::stoull(f);
        }
        s.ticksSeconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
            std::ifstream t(task.path() / "schedstat");
            unsigned long long ns = 0;
            if (t >> ns) s.threadSeconds[task.path().filename().string()] = static_cast<double>(ns) * 1e-9;
        }
        return s;
    }
    uint64_t lines() const noexcept { return lines_.load(std::memory_order_relaxed); }
    // The most memory the process has held resident so far (VmHWM), in bytes; 0 when unknown.
    uint64_t peakResidentBytes() const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
        return 0;
    }
    // SIGTERM, and SIGKILL when it has not gone after two seconds.
    void stop()
    {
        if (pid_ <= 0 || ended_) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            ended_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    std::atomic<uint64_t> lines_{0};
    std::thread reader_;
};

// CPU time of a process between two samples: the threads' nanoseconds, unless threads that ended
// in between took more than the clock ticks can tell apart (then the ticks, which count them).
inline double cpuSecondsBetween(const WholeProcess::CpuSample& a, const WholeProcess::CpuSample& b)
{
    double threads = 0;
    for (const auto& [tid, seconds] : b.threadSeconds) {
        const auto was = a.threadSeconds.find(tid);
        threads += seconds - (was == a.threadSeconds.end() ? 0 : was->second);
    }
    const double ticks = b.ticksSeconds - a.ticksSeconds;
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return ticks - threads > 2 * tick ? ticks : threads;
}

// That time as a share of one core over wallSeconds, in per cent.
inline double cpuPercent(const WholeProcess::CpuSample& a, const WholeProcess::CpuSample& b, double wallSeconds)
{
    return wallSeconds > 0 ? 100 * cpuSecondsBetween(a, b) / wallSeconds : 0;
}

// An X server of the benchmark's own (Xvfb, display number of its choice, no TCP); the DISPLAY
// to give programs, empty when Xvfb is not installed or did not start.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24")
    {
        const std::filesystem::path xvfb = programOnPath("Xvfb");
        if (xvfb.empty()) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const std::vector<std::string> argv = {xvfb.string(), "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Xvfb writes its display number when it accepts clients.
        std::string number;
        char c = 0;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& display() const noexcept { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// How a drawing program is started: on the virtual display when there is one, else on the
// offscreen platform.
inline WholeProcess::Environment drawingEnvironment(const VirtualDisplay& x, const std::filesystem::path& configHome)
{
    WholeProcess::Environment env;
    env.set.push_back("XDG_CONFIG_HOME=" + configHome.string());
    if (x.display().empty()) {
        env.set.push_back("QT_QPA_PLATFORM=offscreen");
    } else {
        env.unset.push_back("QT_QPA_PLATFORM");
        env.set.push_back("DISPLAY=" + x.display());
    }
    return env;
}

}  // namespace quv::bench
