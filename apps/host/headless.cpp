#include "headless.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace quv::host {

namespace {

constexpr int kFirstDisplay = 42;
constexpr int kVncPort = 5900;

pid_t spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // In a process group of their own: Ctrl+C reaches the program, which takes them down after
    // its window, instead of the X server vanishing under the window first.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

bool running(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

void stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

std::optional<HeadlessDisplay> HeadlessDisplay::start(std::string& why)
{
    HeadlessDisplay d;
    // The first display number whose socket is free.
    int n = kFirstDisplay;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) && n < kFirstDisplay + 50) ++n;
    const std::string display = ":" + std::to_string(n);
    d.xvfb_ = spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (d.xvfb_ < 0) {
        why = "Xvfb is not installed";
        return std::nullopt;
    }
    // Up to five seconds for the server's socket.
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
        if (!running(d.xvfb_)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!std::filesystem::exists(socket)) {
        why = "Xvfb did not start on " + display;
        return std::nullopt;
    }
    d.port_ = kVncPort + (n - kFirstDisplay);
    d.vnc_ = spawn({"x11vnc", "-display", display, "-localhost", "-rfbport", std::to_string(d.port_), "-forever", "-shared",
                    "-nopw", "-quiet"});
    if (d.vnc_ < 0) {
        why = "x11vnc is not installed";
        return std::nullopt;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return d;
}

HeadlessDisplay::HeadlessDisplay(HeadlessDisplay&& other) noexcept
    : xvfb_(std::exchange(other.xvfb_, -1)), vnc_(std::exchange(other.vnc_, -1)), port_(other.port_)
{
}

HeadlessDisplay::~HeadlessDisplay()
{
    stop(vnc_);
    stop(xvfb_);
}

}  // namespace quv::host
