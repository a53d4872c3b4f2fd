// The operator program without a display: it serves itself over VNC on 127.0.0.1 only, to
// those who know the password, and viewers only watch unless --vnc-control lets them type.
// Real clients talk to it: vncsnapshot (a VNC viewer that writes a picture) and a minimal RFB
// client (rfb_client.py) that logs in and presses keys. Every wait is bounded.
#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <set>

#include <QColor>
#include <QImage>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include "common/child_process.h"
#include "common/temp_folder.h"
#include "headless.h"


namespace quv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kRfbClient = fs::path(QUVDIAG_SOURCE_DIR) / "tests" / "host" / "rfb_client.py";

bool have(const std::string& command) { return std::system(("command -v " + command + " > /dev/null 2>&1").c_str()) == 0; }

int run(const std::string& command) { return WEXITSTATUS(std::system((command + " > /dev/null 2>&1").c_str())); }

// What command prints on its standard output.
std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2> /dev/null").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// Whether anything listens on the port over IPv6 (any address), as /proc/net/tcp6 lists it.
// The sockets of process pid and of the processes below it (the host's X server and VNC server).
std::set<std::string> socketsBelow(pid_t pid)
{
    std::set<pid_t> family{pid};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename();
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
            std::ifstream stat(e.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // pid (comm) state ppid ...: the name may hold blanks, so read after its ")".
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 1));
            char state = 0;
            pid_t ppid = 0;
            rest >> state >> ppid;
            const pid_t child = std::atoi(name.c_str());
            if (family.contains(ppid) && family.insert(child).second) grew = true;
        }
    }
    std::set<std::string> sockets;
    for (const pid_t p : family) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(p) + "/fd", ec)) {
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
        }
    }
    return sockets;
}

// Whether the host (pid) or a process it started listens on any port over IPv6 (x11vnc opens
// a port of its own there unless told not to). Only its own sockets count: other programs and
// other tests may listen on IPv6.
bool listensOnIPv6(pid_t pid)
{
    const std::set<std::string> own = socketsBelow(pid);
    std::ifstream in("/proc/net/tcp6");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state == "0A" && own.contains(inode)) return true;
    }
    return false;
}

// The X server the host (pid) started, as the kernel lists it.
struct XServerSeen {
    pid_t pid = -1;
    int display = -1;           // its display number, from the socket it listens on
    std::filesystem::path auth;  // the file after -auth on its command line
    std::vector<std::string> argv;
};

XServerSeen xServerOf(pid_t host)
{
    XServerSeen x;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(e.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || text.substr(open + 1, close - open - 1) != "Xvfb") continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == host) x.pid = std::atoi(name.c_str());
    }
    if (x.pid < 0) return x;
    std::ifstream cmdline("/proc/" + std::to_string(x.pid) + "/cmdline", std::ios::binary);
    for (std::string word; std::getline(cmdline, word, '\0');) x.argv.push_back(word);
    for (std::size_t i = 0; i + 1 < x.argv.size(); ++i)
        if (x.argv[i] == "-auth") x.auth = x.argv[i + 1];
    // The display number is in the name of the local socket it listens on.
    const std::set<std::string> own = socketsBelow(x.pid);
    std::ifstream unix("/proc/net/unix");
    std::string line;
    std::getline(unix, line);
    while (std::getline(unix, line)) {
        std::istringstream f(line);
        std::string num, refs, protocol, flags, type, st, inode, path;
        f >> num >> refs >> protocol >> flags >> type >> st >> inode >> path;
        const auto at = path.find("/tmp/.X11-unix/X");
        if (own.contains(inode) && at != std::string::npos) x.display = std::atoi(path.c_str() + at + 16);
    }
    return x;
}

// The first byte of the X server's answer to a connection setup (0 refused, 1 accepted, 2 more
// authentication wanted), presenting cookie when it is not empty; -1 when no answer came.
int xConnectionSetup(int display, const std::string& cookie)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "/tmp/.X11-unix/X%d", display);
    timeval limit{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int answer = -1;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string name = cookie.empty() ? "" : "MIT-MAGIC-COOKIE-1";
        const auto padded = [](std::string t) { return t.append((4 - t.size() % 4) % 4, '\0'); };
        // Little-endian byte order, protocol 11.0, the lengths of the name and the data.
        std::string setup = {'l', 0, 11, 0, 0, 0, static_cast<char>(name.size()), 0, static_cast<char>(cookie.size()), 0, 0, 0};
        setup += padded(name) + padded(cookie);
        unsigned char first = 0;
        if (::write(s, setup.data(), setup.size()) == static_cast<ssize_t>(setup.size()) && ::read(s, &first, 1) == 1) answer = first;
    }
    ::close(s);
    return answer;
}

// f's result, run in a child process as user nobody (only where the test runs as root).
int asNobody(const std::function<int()>& f)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(255);
        ::_exit(f() & 0xFF);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The example cell, with an x11vnc password file of the password "s3cret".
class VncCell {
public:
    VncCell()
    {
        fs::copy(fs::path(QUVDIAG_SOURCE_DIR) / "examples" / "cell", root.path() / "cell", fs::copy_options::recursive);
        conf = root.path() / "cell" / "quvdiag.conf";
        std::ofstream(conf, std::ios::trunc) << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues="
                                             << (fs::path(QUVDIAG_SOURCE_DIR) / "data" / "lang").string() << "\n";
        password = root.path() / "vnc.passwd";
        wrongPassword = root.path() / "wrong.passwd";
        // The files as scripts/run-cell.sh makes them: vncpasswd -f, the password through
        // standard input.
        run("(umask 077 && printf 's3cret\\n' | vncpasswd -f >'" + password.string() + "')");
        run("(umask 077 && printf 'other\\n' | vncpasswd -f >'" + wrongPassword.string() + "')");
    }
    TempFolder root{"quvdiag-vnc-test"};
    fs::path conf;
    fs::path password;
    fs::path wrongPassword;
};

// The program as a child process without a display; its first line of output says where it
// serves. Taken down (SIGTERM, as Ctrl+C) at the end.
class HostProcess : public ChildProcess {
public:
    HostProcess(const VncCell& cell, const std::vector<std::string>& args)
        : ChildProcess(argvOf(cell, args), {{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                                            {"XDG_CONFIG_HOME=" + (cell.root.path() / "config").string()}})
    {
    }
    // The port of "serving over VNC on 127.0.0.1:PORT", 0 when it does not serve.
    int port()
    {
        const std::string s = readUntil(" - connect");
        const std::string marker = "serving over VNC on 127.0.0.1:";
        const auto at = s.find(marker);
        return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + marker.size());
    }

private:
    static std::vector<std::string> argvOf(const VncCell& cell, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {QUVDIAG_HOST_PATH, "--config", cell.conf.string(), "--sim"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

class VncService : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "x11vnc", "vncsnapshot", "python3", "xdotool"})
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        if (run("python3 -c 'import cryptography'") != 0) GTEST_SKIP() << "python3-cryptography is not installed";
    }
    // A picture of the screen through vncsnapshot with the password file; null when refused.
    QImage snapshot(int port, const fs::path& passwordFile, const std::string& name = "shot")
    {
        const fs::path jpg = cell.root.path() / (name + ".jpg");
        fs::remove(jpg);
        const int rc = run("timeout 20 vncsnapshot -quiet -passwd '" + passwordFile.string() + "' 127.0.0.1::" + std::to_string(port) +
                           " '" + jpg.string() + "' < /dev/null");
        return rc == 0 ? QImage(QString::fromStdString(jpg.string())) : QImage();
    }
    // xdotool with args against the host's X server, with its cookie: input that reaches the
    // program the way a viewer's input would.
    static int xdotool(const XServerSeen& x, const std::string& args)
    {
        return run("DISPLAY=:" + std::to_string(x.display) + " XAUTHORITY='" + x.auth.string() + "' timeout 20 xdotool " + args);
    }
    int rfb(int port, const std::string& args)
    {
        return run("timeout 20 python3 '" + kRfbClient.string() + "' " + std::to_string(port) + " " + args);
    }
    // Pixels that differ clearly (JPEG's small noise aside).
    static int changedPixels(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); y += 2)
            for (int x = 0; x < std::min(a.width(), b.width()); x += 2) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 90) ++n;
            }
        return n;
    }
    // Ready nodes other than the marked one are cyan.
    static int cyanPixels(const QImage& img)
    {
        int n = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() < 60 && c.green() > 200 && c.blue() > 200) ++n;
            }
        return n;
    }

    VncCell cell;
};

// F6 (next node) and a click on the second tile: both move the mark when input is let in.
const std::string kInput = "FFC3 click:150,150";

TEST_F(VncService, ServesTheCircuitOnlyToThoseWithThePassword)
{
    HostProcess host(cell, {"--vnc-password-file", cell.password.string()});
    const int port = host.port();
    ASSERT_GT(port, 0) << host.readUntil(" - connect");
    EXPECT_NE(host.readUntil(" - connect").find("(view only)"), std::string::npos);
    EXPECT_TRUE(host::listensOnLoopback(port));
    // Nothing on IPv6: the one address is 127.0.0.1.
    EXPECT_FALSE(listensOnIPv6(host.pid()));

    // The one security type offered is VNC authentication, never "none".
    EXPECT_EQ(capture("timeout 20 python3 '" + kRfbClient.string() + "' " + std::to_string(port) + " types"), "2\n");
    QImage picture = snapshot(port, cell.password);
    ASSERT_FALSE(picture.isNull()) << "the viewer with the password was refused";
    // The window is up once its tiles are in the picture.
    for (const auto until = Clock::now() + 20s; Clock::now() < until && cyanPixels(picture) < 1000;)
        picture = snapshot(port, cell.password);
    EXPECT_GT(cyanPixels(picture), 1000) << "the circuit's tiles are in the picture";

    EXPECT_TRUE(snapshot(port, cell.wrongPassword, "wrong").isNull()) << "a wrong password was let in";
    EXPECT_EQ(rfb(port, "keys other FFC3"), 3) << "a wrong password was let in";

    // View only: keys and clicks of a viewer with the password change nothing. The client
    // leaves once the server answered a request sent after them, so the server has handled
    // them. Then F6 and F5 of our own through the X server, where a viewer's input would have
    // gone before them: the mark moves on and back, and the picture is again the one before. Had
    // the viewer's F6 and click come through, the mark would stand one node further instead.
    ASSERT_EQ(rfb(port, "keys s3cret " + kInput), 0);
    const XServerSeen x = xServerOf(host.pid());
    ASSERT_TRUE(x.display >= 0 && !x.auth.empty()) << "no X server of the host";
    ASSERT_EQ(xdotool(x, "key F6"), 0);
    QImage moved;
    for (const auto until = Clock::now() + 20s; Clock::now() < until && (moved.isNull() || changedPixels(picture, moved) < 50);)
        moved = snapshot(port, cell.password, "moved");
    ASSERT_GE(changedPixels(picture, moved), 50) << "F6 through the X server did not move the mark";
    ASSERT_EQ(xdotool(x, "key F5"), 0);
    QImage back;
    for (const auto until = Clock::now() + 20s; Clock::now() < until && (back.isNull() || changedPixels(picture, back) >= 50);)
        back = snapshot(port, cell.password, "back");
    EXPECT_LT(changedPixels(picture, back), 50) << "the mark did not come back where it was: the viewer's input reached the program";
}

TEST_F(VncService, WithVncControlTheViewersInputReachesTheProgram)
{
    HostProcess host(cell, {"--vnc-password-file", cell.password.string(), "--vnc-control"});
    const int port = host.port();
    ASSERT_GT(port, 0) << host.readUntil(" - connect");
    EXPECT_NE(host.readUntil(" - connect").find("(viewers may use keys and mouse)"), std::string::npos);
    // The window is up once its tiles are in the picture.
    QImage before;
    for (const auto until = Clock::now() + 20s; Clock::now() < until && (before.isNull() || cyanPixels(before) < 1000);)
        before = snapshot(port, cell.password);
    ASSERT_GT(cyanPixels(before), 1000);
    ASSERT_EQ(rfb(port, "keys s3cret " + kInput), 0);
    // The server's copy of the screen follows within a few of its polls.
    int changed = 0;
    for (const auto until = Clock::now() + 20s; Clock::now() < until && changed < 50;)
        changed = changedPixels(before, snapshot(port, cell.password, "after"));
    EXPECT_GE(changed, 50) << "the mark did not move";
}

TEST_F(VncService, WithoutAPasswordFileNothingIsServed)
{
    HostProcess host(cell, {});
    const auto status = host.exitStatus();
    ASSERT_TRUE(status.has_value()) << "it serves without a password";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(host.readUntil("never").find("no VNC password file"), std::string::npos) << host.readUntil("never");

    HostProcess missing(cell, {"--vnc-password-file", (cell.root.path() / "none").string()});
    ASSERT_TRUE(missing.exitStatus().has_value());
    EXPECT_NE(missing.readUntil("never").find("does not exist"), std::string::npos) << missing.readUntil("never");
}

// The host's own X server takes no client without its cookie: not another local user's, and not
// this user's without it; the cookie sits in a file only the host's user may read.
TEST_F(VncService, TheXServerIsPrivate)
{
    HostProcess host(cell, {"--vnc-password-file", cell.password.string()});
    ASSERT_GT(host.port(), 0) << host.readUntil(" - connect");
    const XServerSeen x = xServerOf(host.pid());
    ASSERT_GT(x.pid, 0) << "no Xvfb below the host";
    ASSERT_GE(x.display, 0) << "no local socket of the X server";
    EXPECT_EQ(std::count(x.argv.begin(), x.argv.end(), "-ac"), 0) << "access control off";
    ASSERT_FALSE(x.auth.empty()) << "no -auth";
    const auto pair = std::find(x.argv.begin(), x.argv.end(), "-nolisten");
    ASSERT_NE(pair, x.argv.end());
    EXPECT_EQ(*std::next(pair), "tcp");
    EXPECT_FALSE(host::listensOnLoopback(6000 + x.display)) << "the X server listens on TCP";

    struct stat file{}, folder{};
    ASSERT_EQ(::stat(x.auth.c_str(), &file), 0);
    ASSERT_EQ(::stat(x.auth.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const std::string entry = bytesOf(x.auth);
    // FamilyWild, no address, no number, the name, 16 bytes of cookie.
    ASSERT_EQ(entry.size(), 2u + 2 + 2 + 2 + 18 + 2 + 16);
    const std::string cookie = entry.substr(entry.size() - 16);

    EXPECT_EQ(xConnectionSetup(x.display, cookie), 1) << "the cookie is not accepted: the refusals below would prove nothing";
    EXPECT_EQ(xConnectionSetup(x.display, ""), 0) << "a client without the cookie got in";
    EXPECT_EQ(xConnectionSetup(x.display, std::string(16, 'x')), 0) << "a wrong cookie got in";
    if (::geteuid() == 0) {
        // Another local user: no cookie to present, and the file is closed to them.
        EXPECT_EQ(asNobody([&] { return xConnectionSetup(x.display, ""); }), 0) << "another user's client got in";
        EXPECT_EQ(asNobody([&] { return std::ifstream(x.auth).is_open() ? 1 : 0; }), 0) << "another user reads the cookie";
        // What the audit did: Ctrl+Q from another user's xdotool. Its connection is refused, so
        // no key is sent: the host runs on.
        if (have("xdotool")) {
            const int xdotool = asNobody([&] {
                const std::string d = ":" + std::to_string(x.display);
                return WEXITSTATUS(std::system(("env -u XAUTHORITY DISPLAY=" + d + " xdotool key ctrl+q > /dev/null 2>&1").c_str()));
            });
            EXPECT_NE(xdotool, 0) << "another user's xdotool reached the X server";
            EXPECT_FALSE(host.exitStatus(std::chrono::milliseconds(0)).has_value()) << "the host quit";
        }
    }
    // The cookie's folder goes with the host.
    const fs::path folderPath = x.auth.parent_path();
    host.terminate();
    EXPECT_FALSE(fs::exists(folderPath));
}

// Ctrl+C or SIGTERM at any moment, even right after the service started and before the
// window is up, takes the X server and x11vnc down with the program.
TEST_F(VncService, ASignalRightAfterTheStartTakesTheServersDownToo)
{
    HostProcess host(cell, {"--vnc-password-file", cell.password.string()});
    ASSERT_GT(host.port(), 0) << host.readUntil(" - connect");
    const pid_t xvfb = xServerOf(host.pid()).pid;
    ASSERT_GT(xvfb, 0);
    ::kill(host.pid(), SIGTERM);
    const auto status = host.exitStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << "ended by the signal instead of in order";
    // Gone, not just left to the init process: its pidfd becomes readable when it ends.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, xvfb, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const bool gone = pidfd < 0 || ::poll(&ended, 1, 10000) == 1;
    if (pidfd >= 0) ::close(pidfd);
    EXPECT_TRUE(gone) << "the X server outlived the program";
    if (!gone) ::kill(xvfb, SIGKILL);
}

// As ssh does with a private key: a password file that others may read is refused, with the
// command that makes it private.
TEST_F(VncService, APasswordFileOthersMayReadIsRefused)
{
    const fs::path open = cell.root.path() / "open.passwd";
    fs::copy_file(cell.password, open);
    for (const fs::perms mode : {fs::perms(0644), fs::perms(0640), fs::perms(0604)}) {
        fs::permissions(open, mode);
        HostProcess host(cell, {"--vnc-password-file", open.string()});
        const auto status = host.exitStatus();
        ASSERT_TRUE(status.has_value()) << "it serves with an open password file";
        EXPECT_EQ(*status, 1);
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        const std::string said = host.readUntil("never");
        EXPECT_NE(said.find("the VNC password file " + open.string() + " may be read by others (mode " + octal + ")"), std::string::npos) << said;
        EXPECT_NE(said.find("`chmod 600 " + open.string() + "`"), std::string::npos) << said;
    }
}

// A port that is taken moves the service to the next free one, which it reports; the password
// file may be named in the settings file.
TEST_F(VncService, ATakenPortMovesOnAndThePasswordMayComeFromTheSettings)
{
    // The first port from 5900 that is free now, taken by the test on 127.0.0.1.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    int taken = 5900;
    for (; taken < 6000; ++taken) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(taken));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    }
    ASSERT_EQ(::listen(s, 1), 0);
    std::ofstream(cell.conf, std::ios::app) << "VncPasswordFile=../vnc.passwd\n";

    HostProcess host(cell, {});
    const int port = host.port();
    ::close(s);
    ASSERT_GT(port, 0) << host.readUntil(" - connect");
    EXPECT_NE(port, taken);
    EXPECT_TRUE(host::listensOnLoopback(port));
    EXPECT_FALSE(snapshot(port, cell.password).isNull());
}

}  // namespace
}  // namespace quv::test
