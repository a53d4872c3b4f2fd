// quvdiag-host: the operator program. Embeds the diagnosis display, offers every host operation
// and handles every event; runs on a desktop, under the offscreen platform for snapshots, or
// served over VNC on the loopback interface when no display exists.
#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "headless.h"
#include "hostscript.h"
#include "hostwindow.h"
#include "platform/platform.h"
#include "qt/quvdiagwidget.h"
#include "support/failure.h"

namespace {

const char* kUsage =
    "usage: quvdiag-host [--config FILE] [--sim] [--zoom F] [--lang L] [--lamps] [--glyphs]\n"
    "                    [--script FILE] [--snapshot FILE.png] [-platform NAME]\n"
    "  --config FILE      the platform settings file (else $QUVDIAG_CONFIG, else /etc/quvdiag/quvdiag.conf)\n"
    "  --sim              read the simulation file instead of the driver\n"
    "  --zoom F           pixels per 15 twips (1, 1.5, 2 ...)\n"
    "  --lang L           the language of texts (de, en)\n"
    "  --lamps            show the state lamps of the node elements (GraphState)\n"
    "  --glyphs           show every state by a glyph as well as by its colour\n"
    "  --script FILE      host operations to run after start-up (the language of quvdiag-cli script)\n"
    "  --snapshot FILE    start, run the script, render the window to a PNG file and exit\n"
    "Without a display it serves itself over VNC on 127.0.0.1 (needs Xvfb and x11vnc).\n";

struct Options {
    std::optional<std::filesystem::path> config;
    std::optional<std::string> lang;
    std::optional<std::string> script;
    std::optional<std::string> snapshot;
    quv::host::HostOptions host;
    bool platformGiven = false;
    bool glyphs = false;
};

// Ctrl+C and SIGTERM end the event loop, so that the window and the virtual display (when the
// program serves itself) are taken down in order. The handler only writes to a socket.
int signalSocket[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSocket[0], &c, 1);
}

void quitOnSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSocket) != 0) return;
    auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

int usage(const std::string& message)
{
    std::cerr << "quvdiag-host: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    std::vector<char*> qtArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (a == "--config") {
            auto v = value();
            if (!v) return usage("--config needs a FILE");
            o.config = *v;
            // The driver library (the emulator) finds its own settings through the environment.
            setenv("QUVDIAG_CONFIG", v->c_str(), 1);
        } else if (a == "--sim") {
            o.host.sim = true;
        } else if (a == "--lamps") {
            o.host.lamps = true;
        } else if (a == "--glyphs") {
            o.glyphs = true;
        } else if (a == "--zoom") {
            auto v = value();
            char* end = nullptr;
            const double z = v ? std::strtod(v->c_str(), &end) : 0;
            if (!v || end != v->c_str() + v->size() || !(z > 0) || z > 8) return usage("--zoom takes a factor from above 0 to 8");
            o.host.zoom = z;
        } else if (a == "--lang") {
            auto v = value();
            if (!v) return usage("--lang needs a language");
            o.lang = *v;
        } else if (a == "--script") {
            auto v = value();
            if (!v) return usage("--script needs a FILE");
            o.script = *v;
        } else if (a == "--snapshot") {
            auto v = value();
            if (!v) return usage("--snapshot needs a FILE.png");
            o.snapshot = *v;
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "-platform" || a == "--platform") {
            o.platformGiven = true;
            qtArgs.push_back(argv[i]);
            if (i + 1 < argc) qtArgs.push_back(argv[++i]);
        } else if (a.starts_with("-")) {
            // Qt's own options (-style, -qwindowgeometry, ...) go to Qt.
            qtArgs.push_back(argv[i]);
        } else {
            return usage("unexpected argument '" + a + "'");
        }
    }

    // Where the picture goes: a snapshot needs no screen; without a display the program serves
    // itself over VNC on the loopback interface.
    std::optional<quv::host::HeadlessDisplay> headless;
    if (o.snapshot && !o.platformGiven && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!o.snapshot && !o.platformGiven && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        std::string why;
        auto started = quv::host::HeadlessDisplay::start(why);
        if (started) headless.emplace(std::move(*started));
        if (!headless) {
            std::cerr << "quvdiag-host: no display, and serving over VNC failed: " << why << "\n";
            return 1;
        }
        std::cout << "quvdiag-host: no display; serving over VNC on 127.0.0.1:" << headless->port()
                  << " - connect with a VNC viewer, e.g. `vncviewer 127.0.0.1:" << headless->port() << "`\n"
                  << std::flush;
    }

    try {
        auto settings = quv::platform::loadPlatformSettings(o.config);
        if (o.lang) settings.language = *o.lang;
        quv::platform::installLanguage(settings);
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
    } catch (const quv::Failure& f) {
        std::cerr << "quvdiag-host: " << f.description() << " (" << f.number() << ")\n";
        return 1;
    }

    int qtArgc = static_cast<int>(qtArgs.size());
    QApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName("quvdiag-host");
    quitOnSignals(app);

    quv::host::HostWindow window(o.host);
    window.display().setGlyphs(o.glyphs);
    window.show();
    window.start();

    if (o.script) {
        std::string error;
        if (!quv::host::runHostScript(window.display(), *o.script, std::cerr, error)) {
            std::cerr << "quvdiag-host: " << error << "\n";
            return 2;
        }
    }
    if (o.snapshot) {
        // Let what the script started settle, then take the picture of the whole window.
        QApplication::processEvents();
        window.updateLiveState();
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        if (!picture.save(QString::fromStdString(*o.snapshot), "PNG")) {
            std::cerr << "quvdiag-host: cannot write " << *o.snapshot << "\n";
            return 1;
        }
        return 0;
    }
    return QApplication::exec();
}
