#include "hostrun.h"

#include <QApplication>
#include <QThreadPool>
#include <QWindow>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "commandline.h"
#include "headless.h"
#include "hostmqtt.h"
#include "hostwindow.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "qt/quvdiagwidget.h"
#include "quitsignals.h"
#include "script/script.h"
#include "snapshot.h"
#include "support/failure.h"

namespace quv::host {

namespace {

struct Settings {
    platform::PlatformSettings platform;
    std::shared_ptr<const MqttSide> mqtt;  // with --publish or --watch
};

int failed(const Failure& f)
{
    std::cerr << "quvdiag-host: " << f.description() << " (" << f.number() << ")\n";
    return 1;
}

// The platform settings installed for the whole process, and the broker's when needed.
std::optional<Settings> loadSettings(const HostCommandLine& cl)
{
    // The driver library (the emulator) finds its own settings through the environment.
    if (cl.config) setenv(platform::kSettingsVariable, cl.config->c_str(), 1);
    try {
        Settings s;
        s.platform = platform::loadPlatformSettings(cl.config);
        for (const auto& w : s.platform.warnings) std::cerr << "quvdiag-host: warning: " << w << "\n";
        if (cl.lang) s.platform.language = *cl.lang;
        platform::installLanguage(s.platform);
        platform::install(std::make_unique<platform::Platform>(s.platform));
        if (cl.publish || cl.watch) s.mqtt = loadMqttSide(s.platform.file, cl.sparkplug);
        return s;
    } catch (const Failure& f) {
        failed(f);
        return std::nullopt;
    }
}

bool aDisplayIsNamed(const HostCommandLine& cl)
{
    return cl.platformGiven || std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Where the picture goes: a snapshot needs no screen; without a display the program serves
// itself over VNC on the loopback interface, to those who know the password. False (said on
// standard error) when it cannot serve.
bool chooseScreen(const HostCommandLine& cl, const platform::PlatformSettings& s, std::optional<HeadlessDisplay>& headless)
{
    if (cl.snapshot) {
        if (!cl.platformGiven && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }
    if (aDisplayIsNamed(cl)) return true;
    VncOptions vnc;
    vnc.passwordFile = cl.vncPasswordFile ? *cl.vncPasswordFile : s.vncPasswordFile;
    vnc.acceptInput = cl.vncControl;
    std::string why;
    auto started = HeadlessDisplay::start(vnc, why);
    if (!started) {
        std::cerr << "quvdiag-host: no display, and serving over VNC failed: " << why << "\n";
        return false;
    }
    headless.emplace(std::move(*started));
    std::cout << "quvdiag-host: no display; serving over VNC on " << headless->address() << ":" << headless->port()
              << (vnc.acceptInput ? " (viewers may use keys and mouse)" : " (view only)") << " - connect with a VNC viewer, e.g. `vncviewer "
              << headless->address() << "::" << headless->port() << "`\n"
              << std::flush;
    return true;
}

// The virtual display has no window manager to give the window the keyboard: it takes it
// itself once the server shows it, so that a viewer allowed to type reaches it.
class KeyboardWhenShown : public QObject {
public:
    explicit KeyboardWhenShown(QWidget& window) : QObject(&window), window_(window) { window.windowHandle()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            window_.activateWindow();
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

// The cell's own window until it closes, or its snapshot.
int runCell(const HostCommandLine& cl, const MqttSide* mqtt, bool headless)
{
    HostWindow window(cl.host);
    window.display().setGlyphs(cl.glyphs);
    window.show();
    if (headless) new KeyboardWhenShown(window);
    window.start();
    try {
        if (cl.publish) publishCell(window, *mqtt);
    } catch (const Failure& f) {
        return failed(f);
    }
    std::string error;
    if (cl.script && !script::runScriptFile(window.display().display(), *cl.script, std::cerr, error, &window.display().pollFeed(),
                                                &window.display().firstOutObserver())) {
        std::cerr << "quvdiag-host: " << error << "\n";
        return 2;
    }
    if (!cl.snapshot) return QApplication::exec();
    // What the script started settles first.
    QApplication::processEvents();
    window.updateLiveState();
    return saveSnapshot(window, *cl.snapshot) ? 0 : 1;
}

// Qt takes its options as argc and argv, and keeps them for the application's whole life.
class QtArguments {
public:
    explicit QtArguments(std::vector<std::string> args) : args_(std::move(args))
    {
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        argc_ = static_cast<int>(args_.size());
    }
    int& argc() noexcept { return argc_; }
    char** argv() noexcept { return argv_.data(); }

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    int argc_ = 0;
};

}  // namespace

int runHost(HostCommandLine cl)
{
    const std::optional<Settings> settings = loadSettings(cl);
    if (!settings) return 1;
    cl.host.historySize = settings->platform.historySize;
    // Before the virtual display starts: a signal from then on takes it down in order.
    catchQuitSignals();
    std::optional<HeadlessDisplay> headless;
    if (!chooseScreen(cl, settings->platform, headless)) return 1;
    QtArguments qt(cl.qtArguments);
    QApplication app(qt.argc(), qt.argv());
    QApplication::setApplicationName("quvdiag-host");
    // Qt's raster engine hands a fill of more than about a hundred spans (a tall frame line, a
    // tool bar's gradient) to the global thread pool in pieces and waits for them. The program's
    // fills are small: eight threads started for the first picture, and every piece a round trip
    // to one of them, cost more than the fill. One helper thread keeps the pieces in order and
    // the pictures as they are; the program itself runs nothing on that pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const QuitOnSignals quit;
    return cl.watch ? runPlant(cl, *settings->mqtt) : runCell(cl, settings->mqtt.get(), headless.has_value());
}

}  // namespace quv::host
