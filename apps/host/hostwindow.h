#pragma once
// The operator program's main window: the diagnosis display, a soft-key bar and a menu that
// offer every host operation, the error panel and the change history below the display, and a
// status line that says where the data come from, whether polling runs, when the last changed
// read arrived and what the last save did. When the picture is not live (polling stopped, or no
// good read for a while), a red strip above the display says so; it covers nothing of the
// display.
//
// The window shows; it keeps nothing of the circuit itself. What follows each poll (the change
// history, publishing) are observers of the display's polls (history/pollfeed.h), which the
// window owns and shows; the first-out is the display's own, which the history and publishing
// follow.
//
// Every text of the window comes from the control's language catalogues by key, so that the
// program speaks the language the control speaks.
#include <QMainWindow>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "diagnosis/polloutcome.h"
#include "hostoptions.h"
#include "shell/liveness.h"

class QAction;
class QLabel;

namespace quv::history {
class ChangeHistory;
class HistoryRecorder;
class PollFeed;
class PollObserver;
}

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::mqtt {
class DisplayPublisher;
class StatePublisher;
}

namespace quv::host {

class DisplaySplit;
class ErrorPanel;
class HistoryPanel;
class KeyNameTranslator;
class StatusLine;
struct HostActions;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(const HostOptions& options, QWidget* parent = nullptr);
    ~HostWindow() override;

    qt::QuvDiagWidget& display() noexcept { return *display_; }
    const history::ChangeHistory& changeHistory() const noexcept;
    HistoryPanel& historyPanel() noexcept { return *historyPanel_; }
    // The moments of the display its observers hear (the display's own feed, which hears the
    // window's starts and returns to the circuit view); observe() adds one the window keeps.
    history::PollFeed& pollFeed() noexcept;
    void observe(std::unique_ptr<history::PollObserver> observer);
    // Starts the display (InitQuv) in the mode of the options.
    void start();
    // Re-reads the live state now (the widget tells every change).
    void updateLiveState();
    // The banner's text, empty while the picture is live.
    QString notLiveReason() const;
    // The text of a language key in the control's language.
    QString text(const char* key) const;
    // Publishes the state of the circuit after every poll (the publisher decides what is sent).
    // Only where the program is built with MQTT.
    void publishTo(std::unique_ptr<mqtt::StatePublisher> publisher);
    // The same with the observer that publishes (one that is also a Sparkplug B edge node).
    void publishTo(std::unique_ptr<mqtt::DisplayPublisher> observer);
    const mqtt::StatePublisher* publisher() const noexcept { return publisher_; }
    // The keys, gestures and version, as the Help shows them (HTML).
    QString helpText() const;
    // Whether the earlier history of the options is still being fetched.
    bool earlierHistoryPending() const noexcept { return earlierPending_; }

    // The operations of the window's own (the others are the display's).
    void back();
    void save();
    void stop();
    void toggleHistory();
    void showHelp();
    void showAbout();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildPanels();
    void connectDisplay();
    // Writes a new cause of the picture not being live to standard error.
    void tellNotLive();
    // Whether publishing reaches its broker, or why not, in the status line.
    void showPublishing();
    void keepHistory();
    // Fetches options_.earlierHistory on a thread of its own and puts it before the window's
    // own events; a failure is a line in the error panel.
    void loadEarlierHistory();
    QString title() const;
    void onCloseView(qint16& viewType);
    void onQuvDiagError();
    void detailViewOpened();
    void markNode(int node);

    HostOptions options_;
    std::unique_ptr<KeyNameTranslator> keyNames_;
    qt::QuvDiagWidget* display_ = nullptr;
    std::unique_ptr<history::HistoryRecorder> recorder_;
    std::vector<std::unique_ptr<history::PollObserver>> observers_;
    const mqtt::StatePublisher* publisher_ = nullptr;
    const mqtt::DisplayPublisher* publishing_ = nullptr;
    std::unique_ptr<HostActions> actions_;
    QLabel* banner_ = nullptr;
    DisplaySplit* split_ = nullptr;
    ErrorPanel* errors_ = nullptr;
    HistoryPanel* historyPanel_ = nullptr;
    StatusLine* status_ = nullptr;
    // The cause of not being live last written to standard error; none while live.
    std::optional<std::pair<shell::LiveReason, PollOutcomeClass>> toldNotLive_;
    bool earlierPending_ = false;
};

}  // namespace quv::host
