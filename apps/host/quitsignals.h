#pragma once
// Ctrl+C and SIGTERM end the event loop, so that the window and the virtual display (when the
// program serves itself) are taken down in order. The handler only writes to a socket, which
// the event loop watches.
#include <QObject>

class QSocketNotifier;

namespace quv::host {

class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    // While it lives (one at a time), SIGINT and SIGTERM quit the application.
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quv::host
