#include "snapshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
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

bool saveSnapshot(QWidget& window, const std::string& file)
{
    QApplication::processEvents();
    if (window.grab().toImage().save(QString::fromStdString(file), "PNG")) return true;
    std::cerr << "quvdiag-host: cannot write " << file << "\n";
    return false;
}

}  // namespace quv::host
