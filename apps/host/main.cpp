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
#include <QSize>
#include <filesystem>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWindow>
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

#ifdef QUVDIAG_WITH_MQTT
#include "mqtt/mqttsettings.h"
#include "mqtt/plantwatcher.h"
#include "mqtt/statepublisher.h"
#include "plantwindow.h"
#endif

namespace {

// Shown on standard output by --help and on standard error after a usage error. Nothing ties this
// text to the parser in main, so an option added there becomes known to the operator only if it is
// listed here too.
const char* kUsage =
    "usage: quvdiag-host [--config FILE] [--sim] [--zoom F] [--size WxH] [--lang L] [--lamps] [--glyphs]\n"
    "                    [--script FILE] [--snapshot FILE.png] [--history-file FILE] [--panel errors|history]\n"
    "                    [--vnc-password-file FILE] [--vnc-control] [--publish | --watch [--cell NAME]]\n"
    "                    [-platform NAME]\n"
    "  --config FILE      the platform settings file (else $QUVDIAG_CONFIG, else /etc/quvdiag/quvdiag.conf)\n"
    "  --sim              read the simulation file instead of the driver\n"
    "  --zoom F           show the display at F pixels per 15 twips (1, 1.5, 2 ...), scrolling when it does\n"
    "                     not fit; without it the display scales to fit the window\n"
    "  --size WxH         the window's starting size in pixels (never larger than the screen)\n"
    "  --lang L           the language of texts (de, en)\n"
    "  --lamps            show the state lamps of the node elements (GraphState)\n"
    "  --glyphs           show every state by a glyph as well as by its colour\n"
    "  --script FILE      host operations to run after start-up (the language of quvdiag-cli script)\n"
    "  --snapshot FILE    start, run the script, render the window to a PNG file and exit\n"
    "                     (the window's remembered size and split are neither read nor written)\n"
    "  --history-file FILE\n"
    "                     keep the change history in FILE as CSV (read back at start; docs/history.md)\n"
    "  --panel P          the panel below the display at start: errors (the default) or history\n"
    "  --vnc-password-file FILE\n"
    "                     without a display: the x11vnc password file viewers must know (make it with\n"
    "                     `x11vnc -storepasswd FILE`); else VncPasswordFile= in [Platform] of the settings\n"
    "  --vnc-control      without a display: viewers may use keys and mouse (else they only watch)\n"
    "  --publish          publish the cell's state to the MQTT broker of [MQTT] in the settings (docs/mqtt.md)\n"
    "  --watch            the plant view: every cell publishing to that broker, worst first; choosing one\n"
    "                     opens its circuit, read-only (docs/plant-view.md)\n"
    "  --cell NAME        with --watch: open that cell's circuit as soon as its state arrives\n"
    "Without a display it serves itself over VNC on 127.0.0.1 only (needs Xvfb and x11vnc), and only\n"
    "with a password file: without one it refuses to start.\n";

// What the command line asked for. An empty optional means that the option was not given, so a
// missing --lang leaves the language of the settings in force. The values in host go on to
// HostWindow or PlantWindow; the rest is used by main itself.
struct Options {
    std::optional<std::filesystem::path> config;
    std::optional<std::string> lang;
    std::optional<std::string> script;
    std::optional<std::string> snapshot;
    quv::host::HostOptions host;
    std::optional<std::filesystem::path> vncPasswordFile;
    bool vncControl = false;
    bool platformGiven = false;
    bool glyphs = false;
    bool publish = false;
    bool watch = false;
    std::optional<std::string> cell;
};

// Ctrl+C and SIGTERM end the event loop, so that the window and the virtual display (when the
// program serves itself) are taken down in order. The handler only writes to a socket.
int signalSocket[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls are allowed. write is one and
// QApplication::quit is not, so a single byte is sent and the quitting is left to the notifier in
// the event loop. A failed write is ignored.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSocket[0], &c, 1);
}

void quitOnSignals(QApplication& app)
{
    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1. When it cannot be made the handlers stay out, and both signals keep the
    // action they had, by default ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSocket) != 0) return;
    // The application owns the notifier. It watches index 1 while the handler writes to index 0;
    // quit then runs as an ordinary event, exec returns to main and the locals there are destroyed
    // in turn.
    auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

// How long a snapshot of the plant view waits for the broker's retained states.
constexpr qint64 kSnapshotWaitMs = 5000;
constexpr qint64 kSnapshotQuietMs = 500;

// Gives the exit status as its result, so that main can return it directly. Status 2 stands for a
// bad command line or a failed script, 1 for the other failures that main reports.
int usage(const std::string& message)
{
    std::cerr << "quvdiag-host: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

// Parses the options, loads the settings, settles which display to use, creates the application
// and then runs either the plant view or the host window. The display must be settled before the
// application exists, because Qt picks its platform plugin in the constructor. Both branches end
// in the event loop or, with --snapshot, in a saved picture.
int main(int argc, char** argv)
{
    Options o;
    std::vector<char*> qtArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the current one and moves the loop index onto it, so that the
        // loop does not read it again as an option. It is taken whatever it looks like: --config
        // --sim names a file called --sim. At the end of the line the result is empty.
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
            // strtod must stop exactly at the end of the text, so 1.5 passes and 1.5x does not. An
            // empty text converts to 0 and fails the test for above 0. Written as !(z > 0), that
            // test also turns away nan, for which z <= 0 would be false.
            const double z = v ? std::strtod(v->c_str(), &end) : 0;
            if (!v || end != v->c_str() + v->size() || !(z > 0) || z > 8) return usage("--zoom takes a factor from above 0 to 8");
            o.host.zoom = z;
        } else if (a == "--size") {
            auto v = value();
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // Exactly three conversions must succeed: 640x480 gives 3, 640x480px fills rest as
            // well and gives 4, and 640x gives 2. The separator is read as any character and
            // checked afterwards, which lets both x and X through.
            if (!v || std::sscanf(v->c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1)
                return usage("--size takes WIDTHxHEIGHT in pixels, e.g. 640x480");
            o.host.size = QSize(w, h);
        } else if (a == "--vnc-password-file") {
            auto v = value();
            if (!v) return usage("--vnc-password-file needs a FILE");
            o.vncPasswordFile = std::filesystem::absolute(*v);
        } else if (a == "--history-file") {
            auto v = value();
            if (!v) return usage("--history-file needs a FILE");
            o.host.historyFile = QString::fromStdString(std::filesystem::absolute(*v).string());
        } else if (a == "--panel") {
            auto v = value();
            if (!v || (*v != "errors" && *v != "history")) return usage("--panel takes errors or history");
            o.host.showHistory = *v == "history";
        } else if (a == "--publish") {
            o.publish = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--cell") {
            auto v = value();
            // An empty name is refused because PlantWindow uses an empty pending cell to mean that
            // none is awaited.
            if (!v || v->empty()) return usage("--cell needs a NAME");
            o.cell = *v;
        } else if (a == "--vnc-control") {
            o.vncControl = true;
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
            // A platform chosen by hand switches off both the offscreen default for snapshots and
            // the VNC fallback below.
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

    if (o.publish && o.watch) return usage("--publish and --watch exclude each other");
    if (o.cell && !o.watch) return usage("--cell goes with --watch");
    if (o.watch && (o.host.sim || o.host.historyFile.size() > 0 || o.script))
        return usage("--watch shows remote cells: --sim, --history-file and --script do not apply");
#ifndef QUVDIAG_WITH_MQTT
    if (o.publish || o.watch) {
        std::cerr << "quvdiag-host: built without MQTT (libmosquitto): --publish and --watch are not available\n";
        return 1;
    }
#endif

    quv::platform::PlatformSettings settings;
#ifdef QUVDIAG_WITH_MQTT
    std::optional<quv::mqtt::MqttSettings> mqtt;
#endif
    try {
        // The order in this block matters: a language from the command line must replace the one
        // in the settings before installLanguage and Platform receive them. A Failure here ends
        // the program before a window or a virtual display exists.
        settings = quv::platform::loadPlatformSettings(o.config);
        for (const auto& w : settings.warnings) std::cerr << "quvdiag-host: warning: " << w << "\n";
        if (o.lang) settings.language = *o.lang;
        o.host.historySize = settings.historySize;
        quv::platform::installLanguage(settings);
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
#ifdef QUVDIAG_WITH_MQTT
        // Read from the same file as the platform settings, and only when asked for. The branches
        // for --watch and --publish below dereference mqtt without a check and rely on this line
        // having filled it.
        if (o.publish || o.watch) mqtt = quv::mqtt::loadMqttSettings(settings.file);
#endif
    } catch (const quv::Failure& f) {
        std::cerr << "quvdiag-host: " << f.description() << " (" << f.number() << ")\n";
        return 1;
    }

    // Where the picture goes: a snapshot needs no screen; without a display the program serves
    // itself over VNC on the loopback interface, to those who know the password.
    std::optional<quv::host::HeadlessDisplay> headless;
    if (o.snapshot) o.host.remember = false;
    if (o.snapshot && !o.platformGiven && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program serves itself only when no snapshot, no chosen platform, no X display and no
    // Wayland display is there. A variable that is set but empty counts as present, since getenv
    // then returns a non-null pointer.
    if (!o.snapshot && !o.platformGiven && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        quv::host::VncOptions vnc;
        vnc.passwordFile = o.vncPasswordFile ? *o.vncPasswordFile : settings.vncPasswordFile;
        vnc.acceptInput = o.vncControl;
        std::string why;
        auto started = quv::host::HeadlessDisplay::start(vnc, why);
        if (started) headless.emplace(std::move(*started));
        if (!headless) {
            std::cerr << "quvdiag-host: no display, and serving over VNC failed: " << why << "\n";
            return 1;
        }
        std::cout << "quvdiag-host: no display; serving over VNC on " << headless->address() << ":" << headless->port()
                  << (vnc.acceptInput ? " (viewers may use keys and mouse)" : " (view only)")
                  << " - connect with a VNC viewer, e.g. `vncviewer " << headless->address() << "::" << headless->port()
                  << "`\n"
                  << std::flush;
    }

    // QApplication keeps referring to qtArgc and the argument array and may shorten them, so both
    // must outlive it. The application is also declared after headless, and is therefore destroyed
    // before the virtual display it draws on goes away.
    int qtArgc = static_cast<int>(qtArgs.size());
    QApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName("quvdiag-host");
    quitOnSignals(app);

#ifdef QUVDIAG_WITH_MQTT
    std::shared_ptr<quv::mqtt::PlantWatcher> watcher;
    std::unique_ptr<quv::host::PlantWindow> plant;
    if (o.watch) {
        try {
            watcher = std::make_shared<quv::mqtt::PlantWatcher>(*mqtt);
        } catch (const quv::Failure& f) {
            std::cerr << "quvdiag-host: " << f.description() << " (" << f.number() << ")\n";
            return 1;
        }
        plant = std::make_unique<quv::host::PlantWindow>(watcher, o.host);
        if (o.host.size.isValid()) plant->resize(o.host.size);
        plant->show();
        if (o.cell) plant->openWhenKnown(QString::fromStdString(*o.cell));
        if (o.snapshot) {
            // The broker hands the retained states over right after the subscription, with no
            // mark of their end: the picture is taken once they have stopped coming for a while.
            QElapsedTimer waited, quiet;
            waited.start();
            quiet.start();
            uint64_t seen = watcher->generation();
            // Ends once the broker is connected and no change has been seen for over 500 ms, and
            // after 5000 ms in any case. If the last change is seen at 300 ms, the loop ends
            // shortly after 800 ms. The event loop is not running yet, so processEvents has to
            // deliver timers and paint events.
            while (waited.elapsed() < kSnapshotWaitMs && !(watcher->status().connected && quiet.elapsed() > kSnapshotQuietMs)) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                if (watcher->generation() != seen) {
                    seen = watcher->generation();
                    quiet.restart();
                }
                QThread::msleep(10);
            }
            plant->refresh();
            QApplication::processEvents();
            // With a cell asked for, the picture is of its circuit once the display has read it.
            QWidget* shown = plant.get();
            if (o.cell) {
                quv::host::HostWindow* cellWindow = plant->cellWindow();
                // openWhenKnown opens the cell from within refresh once its state is there, so no
                // window at this point means that the wait ended first.
                if (!cellWindow) {
                    std::cerr << "quvdiag-host: no state of cell " << *o.cell << " arrived\n";
                    return 1;
                }
                // Ten rounds with a pause of 30 ms give the circuit's display at least 300 ms to
                // read and draw before its state is updated once more.
                for (int i = 0; i < 10; ++i) {
                    QApplication::processEvents(QEventLoop::AllEvents, 50);
                    QThread::msleep(30);
                }
                cellWindow->updateLiveState();
                QApplication::processEvents();
                shown = cellWindow;
            }
            if (!shown->grab().toImage().save(QString::fromStdString(*o.snapshot), "PNG")) {
                std::cerr << "quvdiag-host: cannot write " << *o.snapshot << "\n";
                return 1;
            }
            return 0;
        }
        return QApplication::exec();
    }
#endif

    quv::host::HostWindow window(o.host);
    window.display().setGlyphs(o.glyphs);
    window.show();
    // The virtual display has no window manager to give the window the keyboard: it takes it
    // itself once the server shows it, so that a viewer allowed to type reaches it.
    if (headless) {
        auto* focus = new QTimer(&window);
        focus->setInterval(50);
        // Looks every 50 ms until the window is exposed, activates it once and removes the timer.
        // When tries reaches 101, after about five seconds, it gives up. The window owns the timer
        // and is the context of the connection, so the lambda does not run once the window is
        // destroyed.
        QObject::connect(focus, &QTimer::timeout, &window, [&window, focus, tries = 0]() mutable {
            const bool shown = window.windowHandle() && window.windowHandle()->isExposed();
            if (shown) window.activateWindow();
            if (shown || ++tries > 100) focus->deleteLater();
        });
        focus->start();
    }
    window.start();
#ifdef QUVDIAG_WITH_MQTT
    if (o.publish) {
        try {
            window.publishTo(std::make_unique<quv::mqtt::StatePublisher>(*mqtt));
        } catch (const quv::Failure& f) {
            std::cerr << "quvdiag-host: " << f.description() << " (" << f.number() << ")\n";
            return 1;
        }
    }
#endif

    if (o.script) {
        std::string error;
        // Runs before the event loop starts, so the script has been gone through before a snapshot
        // is taken or the operator can act. A failing script ends the program without a picture.
        if (!quv::host::runHostScript(window.display(), *o.script, std::cerr, error)) {
            std::cerr << "quvdiag-host: " << error << "\n";
            return 2;
        }
    }
    if (o.snapshot) {
        // Let what the script started settle, then take the picture of the whole window.
        QApplication::processEvents();
        // The first round of events handles what is pending, the update brings the live state up
        // to date, and the second round lets the resulting repaints happen before the grab.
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
