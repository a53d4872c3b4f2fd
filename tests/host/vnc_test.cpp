// The operator program without a display: it serves itself over VNC on 127.0.0.1 only, to
// those who know the password, and viewers only watch unless --vnc-control lets them type.
// Real clients talk to it: vncsnapshot (a VNC viewer that writes a picture) and a minimal RFB
// client (rfb_client.py) that logs in and presses keys. Every wait is bounded.
#include <gtest/gtest.h>

#include <cctype>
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
#include <sys/wait.h>
#include <thread>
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
        for (const char* tool : {"Xvfb", "x11vnc", "vncsnapshot", "python3"})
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

    // View only: keys and clicks of a viewer with the password change nothing. Nothing is to
    // happen, so there is nothing to wait for but the time in which it would have happened.
    ASSERT_EQ(rfb(port, "keys s3cret " + kInput), 0);
    std::this_thread::sleep_for(3s);
    const QImage after = snapshot(port, cell.password, "after");
    ASSERT_FALSE(after.isNull());
    EXPECT_LT(changedPixels(picture, after), 50);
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
