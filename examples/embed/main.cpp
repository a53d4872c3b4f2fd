// quvdiag-embed: a window of a host program of our own with the diagnosis display inside. It
// connects every event, starts the display in simulation and runs a few host operations:
// mark the next node, open the state view, let the poll tick, close the view. Exit status 0
// when the display started, told every step it should have and no operation failed.
//
//   quvdiag-embed [SETTINGS]   (default: the settings the display finds itself)
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/settings.h"
#include "qt/quvdiagwidget.h"
#include "support/failure.h"

namespace {

struct Seen {
    int closeViews = 0;
    int stateViews = 0;
    int errors = 0;
    int failures = 0;
    int outcomes = 0;
};

void say(const QString& what) { std::printf("%s\n", qPrintable(what)); std::fflush(stdout); }

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    // The platform: where registry, drive C:, driver and catalogues are, and the texts.
    try {
        std::optional<std::filesystem::path> file;
        if (argc > 1) file = argv[1];
        auto settings = quv::platform::loadPlatformSettings(file);
        for (const auto& w : settings.warnings) say("warning: " + QString::fromStdString(w));
        quv::platform::installLanguage(settings);
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
    } catch (const quv::Failure& f) {
        std::fprintf(stderr, "quvdiag-embed: %s (%d)\n", f.description().c_str(), static_cast<int>(f.number()));
        return 1;
    }

    QMainWindow window;
    auto* display = new quv::qt::QuvDiagWidget(&window);
    window.setCentralWidget(display);
    Seen seen;

    QObject::connect(display, &quv::qt::QuvDiagWidget::ConfView, [] { say("event ConfView"); });
    QObject::connect(display, &quv::qt::QuvDiagWidget::StateView, [&] { ++seen.stateViews; say("event StateView"); });
    QObject::connect(display, &quv::qt::QuvDiagWidget::ErrView, [] { say("event ErrView"); });
    QObject::connect(display, &quv::qt::QuvDiagWidget::QuvDiagError, [&] { ++seen.errors; say("event QuvDiagError"); });
    // The event's argument is the handler's to change: the view the control shows next.
    QObject::connect(display, QOverload<qint16&>::of(&quv::qt::QuvDiagWidget::CloseView), [&](qint16& viewType) {
        ++seen.closeViews;
        say(QStringLiteral("event CloseView %1").arg(viewType));
    });
    QObject::connect(display, &quv::qt::QuvDiagWidget::operationFailed,
                     [&](const QString& operation, int number, const QString& description) {
                         ++seen.failures;
                         say(QStringLiteral("failed %1: %2 (%3)").arg(operation, description).arg(number));
                     });
    QObject::connect(display, &quv::qt::QuvDiagWidget::zoomChanged, [](double z) { say(QStringLiteral("zoom %1").arg(z)); });
    QObject::connect(display, &quv::qt::QuvDiagWidget::pollOutcomeChanged, [&](int outcome, const QString& reason) {
        ++seen.outcomes;
        say(QStringLiteral("poll outcome %1 (%2)").arg(outcome).arg(reason));
    });
    QObject::connect(display, &quv::qt::QuvDiagWidget::liveChanged, [](bool live, const QString& reason) {
        say(live ? QStringLiteral("live") : QStringLiteral("not live: %1").arg(reason));
    });

    window.show();
    display->setZoom(1.5);
    display->InitQuv(true);
    say(QStringLiteral("started: bIsRun %1, view %2").arg(display->bIsRun()).arg(display->iViewType()));

    // The operations, each a moment after the one before, so that the poll ticks between them.
    QTimer::singleShot(300, display, [display] {
        display->SetNext();
        display->ShowState();
        say(QStringLiteral("SetNext, ShowState: view %1").arg(display->iViewType()));
    });
    QTimer::singleShot(1200, display, [display] { display->CloseView(); });
    QTimer::singleShot(1400, &app, [&] {
        const bool ok = display->bIsRun() && seen.closeViews == 2 && seen.stateViews == 1 && seen.failures == 0 &&
                        seen.outcomes >= 1;
        say(QStringLiteral("%1: %2 CloseView, %3 StateView, %4 poll outcomes, %5 errors, %6 failed operations")
                .arg(ok ? "done" : "FAILED")
                .arg(seen.closeViews)
                .arg(seen.stateViews)
                .arg(seen.outcomes)
                .arg(seen.errors)
                .arg(seen.failures));
        QApplication::exit(ok ? 0 : 1);
    });
    return QApplication::exec();
}
