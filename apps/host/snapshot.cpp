#include "snapshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <iostream>

namespace quv::host {

namespace {

// How often a condition that no event announces (another thread's news) is asked again.
constexpr int kAskAgainMs = 20;

}  // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    bool held = false;
    QTimer ask;
    ask.setInterval(kAskAgainMs);
    QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || waited.elapsed() >= limit.count()) loop.quit();
    });
    ask.start();
    loop.exec();
    return held;
}

QImage pictureOf(QWidget& window)
{
    // On the offscreen platform the screen is the window's own image, painted as the window
    // was shown and changed: at one device pixel per pixel it is taken as it is, instead of
    // painting the whole window a second time. Anywhere else (a real screen may have the window
    // covered) and on a dense screen the window is rendered afresh.
    QWindow* shown = window.windowHandle();
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && shown && shown->isExposed() && shown->devicePixelRatio() == 1 &&
        shown->screen()) {
        const QImage picture = shown->screen()->grabWindow(window.winId()).toImage();
        if (picture.size() == window.size()) return picture;
    }
    return window.grab().toImage();
}

bool saveSnapshot(QWidget& window, const std::string& file)
{
    QApplication::processEvents();
    if (pictureOf(window).save(QString::fromStdString(file), "PNG")) return true;
    std::cerr << "quvdiag-host: cannot write " << file << "\n";
    return false;
}

}  // namespace quv::host
