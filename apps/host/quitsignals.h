#pragma once
// Ctrl+C and SIGTERM end the event loop, so that the window and the virtual display (when the
// program serves itself) are taken down in order. The handler only writes to a socket, which
// the event loop watches.
#include <QObject>

class QSocketNotifier;

namespace quv::host {

// From now on SIGINT and SIGTERM are caught and kept until an event loop with a QuitOnSignals
// hears them: a signal that comes before the application exists (while the virtual display
// starts, say) still ends the program in order once its loop runs. Call it once, early.
void catchQuitSignals();

class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    // While it lives (one at a time), a caught signal quits the application.
    explicit QuitOnSignals(QObject* parent = nullptr);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quv::host
