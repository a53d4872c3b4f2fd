#pragma once
// Programs run as whole processes beside each other, for the benchmarks that compare this
// project's programs with a peer program: a run's wall time and CPU time (the operating
// system's accounting of the finished child), a running process's CPU time so far (/proc).
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace quv::bench {

// argv[0] is a path; standard output and error go to /dev/null. The process's id, or -1.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Run {
    int status = -1;  // the exit status, -1 when it did not exit by itself
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system, the process and its waited-for children
};

// Runs argv to its end.
inline Run runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {})
{
    Run r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(argv, extraEnvironment);
    if (pid < 0) return r;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The CPU time of all threads of a running process so far, in nanoseconds, from the
// scheduler's accounting (/proc/PID/task/*/schedstat), which counts far finer than the clock
// ticks of /proc/PID/stat; -1 when the process has gone.
inline double cpuNanosecondsOf(pid_t pid)
{
    glob_t found{};
    const std::string pattern = "/proc/" + std::to_string(pid) + "/task/*/schedstat";
    if (::glob(pattern.c_str(), 0, nullptr, &found) != 0) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
        std::ifstream in(found.gl_pathv[i]);
        double onCpu = 0;
        if (in >> onCpu) sum += onCpu;
    }
    ::globfree(&found);
    return sum;
}

// Ends a spawned process (SIGTERM, then SIGKILL) and reaps it.
inline void stop(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace quv::bench
