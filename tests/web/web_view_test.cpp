// One cell's live display in a web browser: scripts/web-view.sh puts websockify (TLS only) with
// noVNC in front of the host's VNC service on 127.0.0.1, and a headless Chromium (browser.py,
// through chromedriver) opens the page. The pictures are probed for the tiles' state colours:
// ready tiles are filled cyan, the marked tile green; its group's frame is green or dark blue,
// but a frame is thinner than the marked tile's fill, which is what tells them apart.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/child_process.h"
#include "common/loopback.h"
#include "common/temp_folder.h"
#include "headless.h"

namespace quv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kSource = QUVDIAG_SOURCE_DIR;
const fs::path kScript = kSource / "scripts" / "web-view.sh";
const fs::path kBrowser = kSource / "tests" / "web" / "browser.py";

bool have(const std::string& command) { return std::system(("command -v " + command + " > /dev/null 2>&1").c_str()) == 0; }

int run(const std::string& command) { return WEXITSTATUS(std::system((command + " > /dev/null 2>&1").c_str())); }

bool isCyan(QColor c) { return c.red() < 60 && c.green() > 200 && c.blue() > 200; }
bool isGreen(QColor c) { return c.red() < 60 && c.green() > 200 && c.blue() < 60; }

// What a screenshot shows of the circuit.
struct Circuit {
    int cyan = 0;          // pixels of ready tiles
    int marked = 0;        // pixels of the marked tile's fill
    double markedX = -1;   // where that fill is, from the left
};

Circuit probe(const QImage& img)
{
    // Green with green 12 pixels to either side and 3 above and below: inside the marked
    // tile's fill (about 40 pixels wide at the page's scale), not on a green frame (about 5
    // wide), a square of the legend (about 12) or noVNC's logo.
    constexpr int dx = 12, dy = 3;
    Circuit c;
    double sumX = 0;
    for (int y = dy; y < img.height() - dy; ++y)
        for (int x = dx; x < img.width() - dx; ++x) {
            const QColor p = img.pixelColor(x, y);
            if (isCyan(p)) ++c.cyan;
            if (isGreen(p) && isGreen(img.pixelColor(x - dx, y)) && isGreen(img.pixelColor(x + dx, y)) &&
                isGreen(img.pixelColor(x, y - dy)) && isGreen(img.pixelColor(x, y + dy))) {
                ++c.marked;
                sumX += x;
            }
        }
    if (c.marked > 0) c.markedX = sumX / c.marked;
    return c;
}

// The circuit is up: its ready tiles and the marked one are on the page.
bool shown(const Circuit& c) { return c.cyan > 1000 && c.marked > 50; }

class WebView : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "x11vnc", "websockify", "openssl", "python3", "chromedriver"})
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        if (!std::getenv("QUVDIAG_CHROMIUM") && !have("chromium") && !have("chromium-browser"))
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        if (!fs::exists("/usr/share/novnc/vnc.html")) GTEST_SKIP() << "novnc is not installed";
        if (run("python3 -c 'import cryptography'") != 0) GTEST_SKIP() << "python3-cryptography is not installed";

        fs::copy(kSource / "examples" / "cell", root.path() / "cell", fs::copy_options::recursive);
        conf = root.path() / "cell" / "quvdiag.conf";
        std::ofstream(conf, std::ios::trunc) << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues="
                                             << (kSource / "data" / "lang").string() << "\n";
        password = root.path() / "vnc.passwd";
        ASSERT_EQ(run("(umask 077 && printf 's3cret\\n' | vncpasswd -f >'" + password.string() + "')"), 0);
    }

    // The script, on the example cell in simulation, with args before the host's own. It
    // serves on a port it binds itself (port 0: a free one), which urlOf reads.
    std::unique_ptr<ChildProcess> webView(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {kScript.string(), "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), args.begin(), args.end());
        for (const char* a : {"--", "--config", conf.c_str(), "--sim"}) argv.push_back(a);
        return std::make_unique<ChildProcess>(
            argv, ChildProcess::Environment{{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QUVDIAG_WEB_CERT", "QUVDIAG_WEB_KEY",
                                             "QUVDIAG_WEB_LISTEN"},
                                            {"XDG_CONFIG_HOME=" + (root.path() / "config").string(),
                                             "QUVDIAG_WEB_DIR=" + certFolder().string(), "QUVDIAG_HOST=" QUVDIAG_HOST_PATH}});
    }
    fs::path certFolder() const { return root.path() / "web"; }

    // The address the script prints to open, and its port in webPort; empty when it prints none.
    std::string urlOf(ChildProcess& script)
    {
        const std::string said = script.readUntil("&resize=scale\n", 60s);
        const std::string marker = "web-view: open ";
        const auto at = said.find(marker);
        if (at == std::string::npos) return {};
        const std::string url = said.substr(at + marker.size(), said.find('\n', at) - at - marker.size());
        const std::string host = "https://127.0.0.1:";
        if (url.starts_with(host)) webPort = std::atoi(url.c_str() + host.size());
        return url;
    }
    // A VNC server on a port of its own choice that greets and offers one security type (1:
    // none, 2: a password), then hangs up; its port.
    static std::unique_ptr<ChildProcess> fakeVncServer(int securityType, int& port)
    {
        auto server = std::make_unique<ChildProcess>(std::vector<std::string>{
            "python3", "-c",
            "import socket, sys\n"
            "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(4)\n"
            "print('ready', s.getsockname()[1], flush=True)\n"
            "while True:\n"
            "    c, _ = s.accept(); c.sendall(b'RFB 003.008\\n'); c.recv(12)\n"
            "    c.sendall(bytes([1, int(sys.argv[1])])); c.close()\n",
            std::to_string(securityType)});
        const std::string ready = server->nextLine(20s).value_or("");
        port = ready.starts_with("ready ") ? std::atoi(ready.c_str() + 6) : 0;
        return server;
    }

    // A headless Chromium; the test is skipped (no Chromium) or failed when it does not start.
    void startBrowser()
    {
        browser = std::make_unique<ChildProcess>(
            std::vector<std::string>{"python3", kBrowser.string(), (root.path() / "profile").string(), "1280x1024"},
            ChildProcess::Environment{}, true);
        const auto first = browser->nextLine(60s);
        if (first && *first == "ok") return;
        if (first && first->starts_with("skip")) GTEST_SKIP() << first->substr(5);
        FAIL() << "the browser did not start: " << first.value_or("(nothing)");
    }
    // One command to the browser: its answer, "ok" or "error ...".
    std::string command(const std::string& line)
    {
        if (!browser->write(line + "\n")) return "error: the browser is gone";
        return browser->nextLine(90s).value_or("error: no answer");
    }
    QImage shot()
    {
        const fs::path png = root.path() / ("shot" + std::to_string(shots++) + ".png");
        return command("shot " + png.string()) == "ok" ? QImage(QString::fromStdString(png.string())) : QImage();
    }
    // The circuit once it is on the page (within 20 s).
    Circuit shownCircuit()
    {
        Circuit c;
        for (const auto until = Clock::now() + 20s; Clock::now() < until && !shown(c);) c = probe(shot());
        return c;
    }

    TempFolder root{"quvdiag-web-test"};
    fs::path conf;
    fs::path password;
    int webPort = 0;
    int shots = 0;
    std::unique_ptr<ChildProcess> browser;
};

TEST_F(WebView, ShowsTheCircuitOverTlsToABrowserWithThePasswordAndOnlyWatches)
{
    auto script = webView({"--vnc-password-file", password.string()});
    const std::string url = urlOf(*script);
    ASSERT_GT(webPort, 0) << url << script->readUntil("never", 0s);
    ASSERT_EQ(url, "https://127.0.0.1:" + std::to_string(webPort) + "/vnc.html?autoconnect=1&encrypt=1&path=websockify&resize=scale")
        << script->readUntil("never", 0s);
    const std::string said = script->readUntil("never", 0s);
    EXPECT_NE(said.find("(view only)"), std::string::npos) << said;
    // The certificate it made itself, and said so, is private to its owner.
    EXPECT_NE(said.find("made a self-signed TLS certificate"), std::string::npos) << said;
    EXPECT_EQ(fs::status(certFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const char* file : {"cert.pem", "key.pem"})
        EXPECT_EQ(fs::status(certFolder() / file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << file;
    // Both listen on the loopback interface only, and the page is not served without TLS.
    EXPECT_TRUE(host::listensOnLoopback(webPort));
    const std::string vncMarker = "serving over VNC on 127.0.0.1:";
    const int vncPort = std::atoi(said.c_str() + said.find(vncMarker) + vncMarker.size());
    ASSERT_GT(vncPort, 0);
    EXPECT_TRUE(host::listensOnLoopback(vncPort));
    EXPECT_NE(run("python3 -c \"import urllib.request; urllib.request.urlopen('http://127.0.0.1:" + std::to_string(webPort) +
                  "/vnc.html', timeout=10)\""),
              0)
        << "the page was served over plain HTTP";

    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    // A fragment, not a query: the password stays out of every request and log. The page
    // itself tells that its connection is under TLS.
    const std::string opened = command("open " + url + "#password=s3cret");
    ASSERT_TRUE(opened.starts_with("ok")) << opened;
    EXPECT_NE(opened.find("Connected (encrypted)"), std::string::npos) << opened;
    const Circuit before = shownCircuit();
    ASSERT_TRUE(shown(before)) << "cyan " << before.cyan << ", marked " << before.marked;

    // View only: the key reaches nothing. Nothing is to happen, so there is nothing to wait
    // for but the time in which it would have happened: with --vnc-control the first key
    // shows on the page within about 3 s.
    ASSERT_EQ(command("key Right"), "ok");
    for (const auto until = Clock::now() + 8s; Clock::now() < until;) {
        const Circuit now = probe(shot());
        ASSERT_TRUE(shown(now));
        ASSERT_NEAR(now.markedX, before.markedX, 3) << "the mark moved in a view-only page";
    }

    const std::string refused = command("open " + url + "#password=wrong");
    EXPECT_NE(refused.find("password check failed"), std::string::npos) << "a wrong password was let in: " << refused;

    // Ended by SIGTERM, it takes websockify and the host down with it.
    EXPECT_EQ(script->terminate(), 143);
    EXPECT_FALSE(host::listensOnLoopback(webPort));
    EXPECT_FALSE(host::listensOnLoopback(vncPort));
}

TEST_F(WebView, WithVncControlAKeyInThePageMovesTheMark)
{
    auto script = webView({"--vnc-password-file", password.string(), "--vnc-control"});
    const std::string url = urlOf(*script);
    ASSERT_FALSE(url.empty()) << script->readUntil("never", 0s);
    EXPECT_NE(script->readUntil("never", 0s).find("(viewers may use keys and mouse)"), std::string::npos);
    startBrowser();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string opened = command("open " + url + "#password=s3cret");
    ASSERT_TRUE(opened.starts_with("ok")) << opened;
    const Circuit before = shownCircuit();
    ASSERT_TRUE(shown(before)) << "cyan " << before.cyan << ", marked " << before.marked;

    // Node 1 is marked at start; Right marks its right-hand neighbour, the next tile to the
    // right (about 80 pixels at the page's scale).
    ASSERT_EQ(command("key Right"), "ok");
    const auto sent = Clock::now();
    Circuit after = before;
    while (Clock::now() < sent + 20s && !(after.markedX > before.markedX + 40)) after = probe(shot());
    EXPECT_GT(after.markedX, before.markedX + 40) << "the mark did not move right";
    std::cout << "the mark moved from x " << before.markedX << " to " << after.markedX << " in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count() << " ms\n";
    EXPECT_TRUE(shown(after));

    // Ended while a viewer is connected, it still takes websockify down.
    EXPECT_EQ(script->terminate(), 143);
    EXPECT_FALSE(host::listensOnLoopback(webPort));
}

// Refused before anything is served: no password, a half of a certificate, a bad address.
TEST_F(WebView, RefusesWhatWouldServeWithoutPasswordOrTls)
{
    const fs::path none = root.path() / "none.pem";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{}, "no VNC password file"},
        {{"--vnc-password-file", (root.path() / "missing").string()}, "does not exist"},
        {{"--vnc-password-file", password.string(), "--cert", none.string()}, "--cert and --key go together"},
        {{"--vnc-password-file", password.string(), "--cert", none.string(), "--key", none.string()}, "cannot be read"},
        {{"--vnc-password-file", password.string(), "--listen", "127.0.0.1:http"}, "--listen takes"},
    };
    for (const auto& c : cases) {
        auto script = webView(c.args);
        const auto status = script->exitStatus();
        const std::string said = script->readUntil("never", 5s);  // to the end of its output
        ASSERT_TRUE(status.has_value()) << said;
        EXPECT_NE(*status, 0) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("web-view: open"), std::string::npos) << said;
        // Refused before anything listens: websockify never ran.
        EXPECT_EQ(said.find("websockify:"), std::string::npos) << said;
    }
}

// A port that another program holds is told at once; its listener is not taken for ours.
TEST_F(WebView, APortThatIsTakenIsToldAndNothingIsServed)
{
    const LoopbackListener taken;
    ASSERT_TRUE(taken.listening());
    int vncPort = 0;
    const auto server = fakeVncServer(2, vncPort);
    ASSERT_GT(vncPort, 0);
    ChildProcess script({kScript.string(), "--listen", "127.0.0.1:" + std::to_string(taken.port()), "--attach", std::to_string(vncPort)},
                        {{}, {"QUVDIAG_WEB_DIR=" + certFolder().string()}});
    const auto status = script.exitStatus();
    const std::string said = script.readUntil("never", 5s);
    ASSERT_TRUE(status.has_value()) << said;
    EXPECT_EQ(*status, 1);
    EXPECT_NE(said.find("cannot serve on 127.0.0.1:" + std::to_string(taken.port()) + ": Address already in use"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("web-view: open"), std::string::npos) << said;
}

// The page and the files it loads are served; no folder is listed: the address alone leads to
// the page, every other folder is not found. Plain fetches over the page's TLS, in front of a
// VNC server that asks for a password (the files are served before any viewer connects).
TEST_F(WebView, ServesThePageAndItsFilesButListsNoFolder)
{
    int vncPort = 0;
    const auto server = fakeVncServer(2, vncPort);
    ASSERT_GT(vncPort, 0);
    ChildProcess script({kScript.string(), "--listen", "127.0.0.1:0", "--attach", std::to_string(vncPort)},
                        {{}, {"QUVDIAG_WEB_DIR=" + certFolder().string()}});
    const std::string url = urlOf(script);
    ASSERT_GT(webPort, 0) << url << script.readUntil("never", 0s);
    const std::string page = url.substr(url.find('/', std::string("https://").size()));
    ASSERT_TRUE(page.starts_with("/vnc.html?")) << url;

    struct Case {
        std::string path;
        int status;
        std::string location;  // where it sends the browser; empty for none
    };
    const Case cases[] = {
        {"/", 302, page},
        {"/?x=1", 302, page},
        {"/vnc.html", 200, ""},
        {"/app/ui.js", 200, ""},
        {"/app/", 404, ""},
        {"/core/", 404, ""},
        {"/vendor/", 404, ""},
        {"/app/images/", 404, ""},
        {"/../", 404, ""},
    };
    // One line a path: its status, where it sends the browser, whether the body lists a folder
    // and whether it is the noVNC page.
    std::vector<std::string> argv = {"python3", "-c",
                                     "import http.client, ssl, sys\n"
                                     "ctx = ssl.create_default_context()\n"
                                     "ctx.check_hostname = False\n"
                                     "ctx.verify_mode = ssl.CERT_NONE\n"
                                     "for path in sys.argv[2:]:\n"
                                     "    c = http.client.HTTPSConnection('127.0.0.1', int(sys.argv[1]), context=ctx, timeout=20)\n"
                                     "    c.request('GET', path)\n"
                                     "    r = c.getresponse()\n"
                                     "    body = r.read()\n"
                                     "    print(path, r.status, r.getheader('Location') or '-', b'Directory listing' in body,\n"
                                     "          b'<title>noVNC</title>' in body, flush=True)\n",
                                     std::to_string(webPort)};
    for (const Case& c : cases) argv.push_back(c.path);
    ChildProcess fetch(argv);
    for (const Case& c : cases) {
        const std::string line = fetch.nextLine(30s).value_or("(no answer)");
        const std::string expected = c.path + " " + std::to_string(c.status) + " " + (c.location.empty() ? "-" : c.location) + " False " +
                                     (c.path == "/vnc.html" ? "True" : "False");
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(fetch.exitStatus(), 0);
}

// A VNC server that lets every viewer in without a password is not put on the web.
TEST_F(WebView, AttachesOnlyToAServerThatAsksForAPassword)
{
    int vncPort = 0;
    const auto open = fakeVncServer(1, vncPort);
    ASSERT_GT(vncPort, 0);
    ChildProcess script({kScript.string(), "--listen", "127.0.0.1:0", "--attach", std::to_string(vncPort)},
                        {{}, {"QUVDIAG_WEB_DIR=" + certFolder().string()}});
    const auto status = script.exitStatus();
    const std::string said = script.readUntil("never", 5s);
    ASSERT_TRUE(status.has_value()) << said;
    EXPECT_EQ(*status, 1);
    EXPECT_NE(said.find("does not ask every viewer for a password"), std::string::npos) << said;
    EXPECT_EQ(said.find("websockify:"), std::string::npos) << said;
}

}  // namespace
}  // namespace quv::test
