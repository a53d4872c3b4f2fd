#pragma once
// The operator program's main window: the diagnosis display, a soft-key bar and a menu that
// offer every host operation, an error panel fed by QuvDiagError, and a status line that says
// where the data come from, whether polling runs and when the last changed read arrived. When
// the picture is not live (polling stopped, or no changed read for a while although the driver
// reports errors), a banner across the display says so.
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QListWidget;
class QTimer;

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::host {

class NotLiveBanner;

struct HostOptions {
    bool sim = false;
    bool lamps = false;  // GraphState: the node elements show their state lamps
    double zoom = 1;
};

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(const HostOptions& options, QWidget* parent = nullptr);
    ~HostWindow() override;

    qt::QuvDiagWidget& display() noexcept { return *display_; }
    // Starts the display (InitQuv) in the mode of the options.
    void start();
    // Re-reads the live state now (the timer does so four times a second).
    void updateLiveState();
    // The banner's text, empty while the picture is live.
    QString notLiveReason() const;

private:
    void buildActions();
    void onCloseView(qint16& viewType);
    void onQuvDiagError();
    void onTick();
    void showAbout();
    QAction* operation(const QString& text, const QKeySequence& key, void (HostWindow::*slot)());
    void next();
    void previous();
    void up();
    void down();
    void large();
    void compact();
    void states();
    void errors();
    void configuration();
    void save();
    void back();
    void editEntry();
    void entryUp();
    void entryDown();
    void restart();
    void reset();
    void quit();

    HostOptions options_;
    qt::QuvDiagWidget* display_ = nullptr;
    QListWidget* errorList_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* pollingLabel_ = nullptr;
    QLabel* lastReadLabel_ = nullptr;
    NotLiveBanner* banner_ = nullptr;
    QTimer* liveTimer_ = nullptr;
    int errorsShown_ = 0;
    QDateTime lastChangedRead_;
    QDateTime startedAt_;
};

}  // namespace quv::host
