#pragma once
// The operator program's main window: the diagnosis display, a soft-key bar and a menu that
// offer every host operation, an error panel fed by QuvDiagError, and a status line that says
// where the data come from, whether polling runs and when the last changed read arrived. When
// the picture is not live (polling stopped, or no good read for a while), a red strip above the
// display says so; it covers nothing of the display.
//
// Every text of the window comes from the control's language catalogues by key, so that the
// program speaks the language the control speaks.
#include <QDateTime>
#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QSplitter;
class QTabWidget;
class QTimer;

namespace quv::history {
class ChangeHistory;
class HistoryFile;
}

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::platform {
class Driver;
}

namespace quv::mqtt {
class StatePublisher;
}

namespace quv::host {

class DisplayArea;
class HistoryPanel;
class KeyNameTranslator;

struct HostOptions {
    bool sim = false;
    bool lamps = false;  // GraphState: the node elements show their state lamps
    // Pixels per 15 twips; 0 scales the display to fit the window.
    double zoom = 0;
    // The window's size and the split between display and error panel are kept in the user's
    // settings (QSettings) and restored at the next start.
    bool remember = true;
    // The starting size, when given (still never larger than the screen).
    QSize size;
    // The change history: how many events it keeps, and the CSV file it is kept in (empty: none).
    std::size_t historySize = 10000;
    QString historyFile;
    // The panel shown below the display at start: the error list, or the change history.
    bool showHistory = false;
    // The driver the display reads; empty: the one the platform settings name.
    std::function<std::unique_ptr<platform::Driver>()> driver;
    // A remote cell's circuit: its name leads the title, and nothing of the configuration can be
    // edited or saved here.
    QString cell;
    bool readOnly = false;
};

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(const HostOptions& options, QWidget* parent = nullptr);
    ~HostWindow() override;

    qt::QuvDiagWidget& display() noexcept { return *display_; }
    const history::ChangeHistory& changeHistory() const noexcept { return *history_; }
    HistoryPanel& historyPanel() noexcept { return *historyPanel_; }
    // Starts the display (InitQuv) in the mode of the options.
    void start();
    // Re-reads the live state now (the widget tells every change).
    void updateLiveState();
    // The banner's text, empty while the picture is live.
    QString notLiveReason() const;
    // The text of a language key in the control's language.
    QString text(const char* key) const;
    // Publishes the state of the circuit after every poll (the publisher decides what is sent);
    // nullptr stops publishing.
    void publishTo(std::unique_ptr<mqtt::StatePublisher> publisher);
    const mqtt::StatePublisher* publisher() const noexcept { return publisher_.get(); }
    // The keys, gestures and version, as the Help shows them (HTML).
    QString helpText() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildActions();
    QString title() const;
    void placeOnScreen();
    void saveLayout();
    void onCloseView(qint16& viewType);
    void onQuvDiagError();
    void onTick();
    // Keeps what the poll of this tick changed, and the panel's view of it.
    void rememberRead();
    void rememberLive(bool live);
    void publishState();
    void markNode(int node);
    void history();
    void roomForHistory();
    void showAbout();
    void showHelp();
    void showMessage(const char* titleKey, const QString& body);
    QAction* operation(const char* key, const QKeySequence& shortcut, void (HostWindow::*slot)());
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
    std::unique_ptr<KeyNameTranslator> keyNames_;
    qt::QuvDiagWidget* display_ = nullptr;
    DisplayArea* area_ = nullptr;
    QSplitter* split_ = nullptr;
    QListWidget* errorList_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* pollingLabel_ = nullptr;
    QLabel* lastReadLabel_ = nullptr;
    QLabel* banner_ = nullptr;
    QTabWidget* lowerTabs_ = nullptr;
    QWidget* errorPanel_ = nullptr;
    std::unique_ptr<history::ChangeHistory> history_;
    std::unique_ptr<history::HistoryFile> historyFile_;
    HistoryPanel* historyPanel_ = nullptr;
    std::unique_ptr<mqtt::StatePublisher> publisher_;
    bool liveKnown_ = false;  // the history has heard of liveness
    bool wasLive_ = false;
    int errorsShown_ = 0;
    QDateTime lastChangedRead_;
};

}  // namespace quv::host
