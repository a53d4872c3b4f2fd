#include "headless.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace quv::host {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFirstPort = 5900;
constexpr int kPortsTried = 100;
constexpr auto kServerWait = std::chrono::seconds(5);
constexpr auto kVncWait = std::chrono::seconds(10);

// Starts argv in a process group of its own: Ctrl+C reaches the program, which takes it down
// after its window, instead of the X server vanishing under the window first. With out >= 0,
// the child's standard output and error go there; with keep >= 0, that descriptor stays open
// in the child under its own number.
pid_t spawn(const std::vector<std::string>& argv, int out = -1, int keep = -1)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, out, STDERR_FILENO);
    }
    // Our descriptors are closed on exec; a copy put back under the number clears that.
    const int spare = keep >= 0 ? ::fcntl(keep, F_DUPFD_CLOEXEC, 100) : -1;
    if (spare >= 0) posix_spawn_file_actions_adddup2(&files, spare, keep);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &files, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (spare >= 0) ::close(spare);
    return rc == 0 ? pid : -1;
}

void stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Whether a listening socket could be made on 127.0.0.1:port now.
bool portFree(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// The first line a child writes to fd, without its line break, waited for up to limit; empty
// when none came.
std::string readLine(int fd, std::chrono::milliseconds limit)
{
    std::string text;
    for (const auto until = Clock::now() + limit; Clock::now() < until && text.find('\n') == std::string::npos;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left))) <= 0) continue;
        char c[64];
        const ssize_t n = ::read(fd, c, sizeof c);
        if (n <= 0) break;
        text.append(c, static_cast<std::size_t>(n));
    }
    const auto end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

struct VncStart {
    pid_t pid = -1;
    int port = 0;
    std::string said;  // what x11vnc said when it did not come up
};

// Starts x11vnc on port and waits for its "PORT=" line: the port it really listens on.
VncStart startVnc(const std::string& display, const fs::path& authFile, int port, const VncOptions& o)
{
    VncStart r;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        r.said = "no pipe";
        return r;
    }
    // -noipv6 alone still leaves a listener on [::]:5900, every interface: -rfbportv6 -1 closes it.
    std::vector<std::string> argv = {"x11vnc", "-display", display, "-auth", authFile.string(), "-rfbport", std::to_string(port),
                                     "-listen", "127.0.0.1", "-noipv6", "-rfbportv6", "-1", "-rfbauth", o.passwordFile.string(),
                                     "-forever", "-shared", "-nocmds", "-norc"};
    if (!o.acceptInput) argv.push_back("-viewonly");
    r.pid = spawn(argv, out[1]);
    ::close(out[1]);
    if (r.pid < 0) {
        ::close(out[0]);
        r.said = "x11vnc is not installed";
        return r;
    }
    std::string buffer;
    const auto deadline = Clock::now() + kVncWait;
    while (Clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left))) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;  // x11vnc ended
        buffer.append(chunk, static_cast<std::size_t>(n));
        const auto at = buffer.find("PORT=");
        if (at != std::string::npos && buffer.find('\n', at) != std::string::npos) {
            r.port = std::atoi(buffer.c_str() + at + 5);
            break;
        }
    }
    if (r.port > 0) {
        // The rest of what it says goes nowhere, but must be read, or a full pipe stops it.
        std::thread([fd = out[0]] {
            char sink[512];
            while (::read(fd, sink, sizeof sink) > 0) {
            }
            ::close(fd);
        }).detach();
        return r;
    }
    ::close(out[0]);
    stop(r.pid);
    r.pid = -1;
    // Its last lines tell why.
    const auto tail = buffer.size() > 400 ? buffer.substr(buffer.size() - 400) : buffer;
    r.said = tail.empty() ? "x11vnc did not report a port" : tail;
    return r;
}

}  // namespace

bool listensOnLoopback(int port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char want[32];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state;
        f >> slot >> local >> remote >> state;
        if (local == want && state == "0A") return true;  // 0A: listening
    }
    return false;
}

std::string passwordFileProblem(const fs::path& file)
{
    if (file.empty())
        return "no VNC password file: name one with --vnc-password-file FILE or VncPasswordFile= in [Platform] of the "
               "settings file (make it with `(umask 077; vncpasswd -f >FILE)`); without one nothing is served";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return "the VNC password file " + file.string() + " does not exist";
    std::ifstream in(file, std::ios::binary);
    char c = 0;
    if (!in || !in.get(c)) return "the VNC password file " + file.string() + " cannot be read or is empty";
    // As ssh does with a private key: a password others may read is no secret.
    struct stat st{};
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "the VNC password file " + file.string() + " may be read by others (mode " + mode +
               "): make it private with `chmod 600 " + file.string() + "`";
    }
    return {};
}

std::optional<HeadlessDisplay> HeadlessDisplay::start(const VncOptions& options, std::string& why)
{
    why = passwordFileProblem(options.passwordFile);
    if (!why.empty()) return std::nullopt;
    std::optional<XCookie> cookie = XCookie::create(why);
    if (!cookie) return std::nullopt;
    HeadlessDisplay d(std::move(*cookie));
    if (!d.startServer(why) || !d.startVncOnFreePort(options, why)) return std::nullopt;
    // This program's own connection to the server presents the cookie too.
    setenv("XAUTHORITY", d.cookie_.file().c_str(), 1);
    setenv("DISPLAY", d.display_.c_str(), 1);
    return d;
}

bool HeadlessDisplay::startServer(std::string& why)
{
    // Xvfb picks a free display number itself and writes it to the pipe once it accepts
    // connections: no race with another server starting beside it. No TCP, and no client
    // without the cookie.
    int numberPipe[2];
    if (::pipe2(numberPipe, O_CLOEXEC) != 0) {
        why = "no pipe for Xvfb";
        return false;
    }
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-auth", cookie_.file().string(), "-screen", "0",
                   "1280x1024x24", "-nolisten", "tcp"},
                  -1, numberPipe[1]);
    ::close(numberPipe[1]);
    if (xvfb_ < 0) {
        ::close(numberPipe[0]);
        why = "Xvfb is not installed";
        return false;
    }
    const std::string number = readLine(numberPipe[0], kServerWait);
    ::close(numberPipe[0]);
    if (number.empty()) {
        why = "Xvfb did not start";
        return false;
    }
    display_ = ":" + std::to_string(std::atoi(number.c_str()));
    return true;
}

bool HeadlessDisplay::startVncOnFreePort(const VncOptions& options, std::string& why)
{
    // A port that is taken moves to the next free one. The probe cannot hold the port for
    // x11vnc: one taken between the probe and x11vnc's own bind (another service starting
    // beside us) moves on to the next as well, and only other failures count against the
    // three tries.
    std::string said;
    for (int port = kFirstPort, tries = 0; port < kFirstPort + kPortsTried && tries < 3; ++port) {
        if (!portFree(port)) continue;
        ++tries;
        VncStart v = startVnc(display_, cookie_.file(), port, options);
        if (v.pid < 0) {
            said = v.said;
            if (said == "x11vnc is not installed") break;
            if (said.find("could not obtain listening port") != std::string::npos ||
                said.find("Address already in use") != std::string::npos)
                --tries;
            continue;
        }
        vnc_ = v.pid;
        if (!listensOnLoopback(v.port)) {
            why = "x11vnc reported port " + std::to_string(v.port) + " but does not listen on 127.0.0.1:" + std::to_string(v.port);
            return false;
        }
        port_ = v.port;
        return true;
    }
    why = said.empty() ? "no free port on 127.0.0.1 from " + std::to_string(kFirstPort) + " to " +
                             std::to_string(kFirstPort + kPortsTried - 1)
                       : "x11vnc did not start: " + said;
    return false;
}

HeadlessDisplay::HeadlessDisplay(HeadlessDisplay&& other) noexcept
    : cookie_(std::move(other.cookie_)),
      display_(std::move(other.display_)),
      xvfb_(std::exchange(other.xvfb_, -1)),
      vnc_(std::exchange(other.vnc_, -1)),
      address_(std::move(other.address_)),
      port_(other.port_)
{
}

HeadlessDisplay::~HeadlessDisplay()
{
    stop(vnc_);
    stop(xvfb_);
}

}  // namespace quv::host
