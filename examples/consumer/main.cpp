// quvdiag-consumer: a class of a program of another project, written the way Qt's own examples
// are (Q_OBJECT, signals:, slots:, emit), that watches the display and tells when it started.
//
//   quvdiag-consumer SETTINGS
//
// Exit status 0 when the display started in simulation and the watcher heard its first
// CloseView through its own signal; 1 otherwise.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/settings.h"
#include "qt/quvdiagwidget.h"
#include "support/failure.h"

class Watcher : public QObject {
    Q_OBJECT
public:
    explicit Watcher(quv::qt::QuvDiagWidget* display) : display_(display)
    {
        connect(display, QOverload<qint16&>::of(&quv::qt::QuvDiagWidget::CloseView), this, &Watcher::onCloseView);
    }

    int closeViews = 0;

signals:
    void started(int viewType);

public slots:
    void onCloseView(qint16& viewType)
    {
        ++closeViews;
        emit started(viewType);
    }

private:
    quv::qt::QuvDiagWidget* display_;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quvdiag-consumer SETTINGS\n");
        return 2;
    }
    try {
        auto settings = quv::platform::loadPlatformSettings(std::filesystem::path(argv[1]));
        quv::platform::installLanguage(settings);
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
    } catch (const quv::Failure& f) {
        std::fprintf(stderr, "quvdiag-consumer: %s (%d)\n", f.description().c_str(), static_cast<int>(f.number()));
        return 1;
    }

    quv::qt::QuvDiagWidget display;
    Watcher watcher(&display);
    int startedAs = -1;
    QObject::connect(&watcher, &Watcher::started, [&](int viewType) { startedAs = viewType; });
    display.InitQuv(true);
    QTimer::singleShot(0, &app, [&] {
        const bool ok = watcher.closeViews == 1 && startedAs >= 10000 && display.bIsRun();
        std::printf("%s: CloseView %d (%d heard), polling %s, C++ %ld\n", ok ? "done" : "FAILED", startedAs,
                    watcher.closeViews, display.bIsRun() ? "on" : "off", static_cast<long>(__cplusplus));
        QApplication::exit(ok ? 0 : 1);
    });
    return QApplication::exec();
}

#include "main.moc"
