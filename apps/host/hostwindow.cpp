#include "hostwindow.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "control/displayform.h"
#include "control/viewtype.h"
#include "diagnosis/quvcircuit.h"
#include "displayarea.h"
#include "displaykeys.h"
#include "displaysplit.h"
#include "errorpanel.h"
#include "helptext.h"
#include "history/changehistory.h"
#include "history/firstoutobserver.h"
#include "history/historyrecorder.h"
#include "history/pollfeed.h"
#include "history/pollobserver.h"
#include "historypanel.h"
#include "hostactions.h"
#include "keynames.h"
#include "placement.h"
#include "qt/quvdiagwidget.h"
#include "config/saveoutcome.h"
#include "shell/liveness.h"
#include "shell/quvdiagdisplay.h"
#include "statusline.h"
#include "textdialog.h"

namespace quv::host {

namespace {

// The marker of a picture that is not live in the window title, in every language, so that
// window lists, screen readers and remote viewers find it.
constexpr const char* kNotLiveMarker = "NOT LIVE";
// How wide the Help's table and the About's text are set at most, in widths of "M".
constexpr int kHelpEm = 48;
constexpr int kAboutEm = 34;

shell::DisplayServices servicesOf(const HostOptions& o)
{
    shell::DisplayServices services;
    if (o.driver) services.circuit.makeDriver = o.driver;
    return services;
}

// The status line's time of the last changed read follows the reads.
class ChangedReads : public history::PollObserver {
public:
    explicit ChangedReads(std::function<void()> f) : f_(std::move(f)) {}
    void changedRead(const shell::QuvDiagDisplay&) override { f_(); }

private:
    std::function<void()> f_;
};

QString clockTime(std::chrono::system_clock::time_point t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm:ss");
}

// Holds a window's painting for a scope: what changes meanwhile is painted once at its end. The
// window is painted there and then: an expose that came meanwhile was not painted and will not
// come again.
class PaintsHeld {
public:
    explicit PaintsHeld(QWidget& w) : w_(w), painting_(w.updatesEnabled()) { w_.setUpdatesEnabled(false); }
    ~PaintsHeld()
    {
        w_.setUpdatesEnabled(painting_);
        if (painting_) w_.repaint();
    }
    PaintsHeld(const PaintsHeld&) = delete;
    PaintsHeld& operator=(const PaintsHeld&) = delete;

private:
    QWidget& w_;
    const bool painting_;
};

QLabel* notLiveBanner(QWidget* parent)
{
    auto* banner = new QLabel(parent);
    banner->setObjectName("notLiveBanner");
    banner->setAlignment(Qt::AlignCenter);
    banner->setWordWrap(true);
    banner->setStyleSheet("QLabel { background: rgb(200, 0, 0); color: white; font-weight: bold; padding: 4px; }");
    banner->hide();
    return banner;
}

}  // namespace

HostWindow::HostWindow(const HostOptions& options, QWidget* parent) : QMainWindow(parent), options_(options)
{
    display_ = new qt::QuvDiagWidget(servicesOf(options_), this);
    display_->setGraphState(options_.lamps);
    setWindowTitle(title());
    // Key names in the same language as the rest, for as long as the window lives.
    keyNames_ = std::make_unique<KeyNameTranslator>(*display_);
    QCoreApplication::installTranslator(keyNames_.get());
    keepHistory();
    buildPanels();
    loadEarlierHistory();
    status_ = new StatusLine(*statusBar());
    actions_ = std::make_unique<HostActions>(buildHostActions(*this, options_.readOnly));
    new DisplayKeys(*display_, [this] { back(); });
    connectDisplay();
    placeOnScreen(*this, *split_, options_.size, options_.remember);
    if (options_.showHistory) split_->showHistory();
    // Ctrl+C and SIGTERM end the program without closing the window: the layout is kept then too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (options_.remember) rememberLayout(*this, *split_);
    });
    updateLiveState();
}

HostWindow::~HostWindow()
{
    QCoreApplication::removeTranslator(keyNames_.get());
    // The observers go before the display they observe (the publisher says goodbye first), and
    // leave its feed as they go.
    for (const auto& o : observers_) pollFeed().unsubscribe(*o);
    pollFeed().unsubscribe(*recorder_);
    observers_.clear();
}

void HostWindow::keepHistory()
{
    // The history file's first failure is told once in the error panel; the display goes on
    // without the file. The panel exists by then: the file is read back only after it.
    const std::size_t capacity =
        options_.earlierHistory ? std::max(options_.historySize, kEarlierHistoryCapacity) : options_.historySize;
    recorder_ = std::make_unique<history::HistoryRecorder>(capacity, options_.historyFile.toStdString(),
                                                           [this](const std::string& why) {
                                                               errors_->addLine(display_->QuvGetDBString(
                                                                   "QuvHostHistoryFileFailed|" + QString::fromStdString(why)));
                                                           });
    recorder_->followFirstOut(&display_->firstOutObserver());
    pollFeed().subscribe(*recorder_);
}

void HostWindow::loadEarlierHistory()
{
    if (!options_.earlierHistory) return;
    struct Fetched {
        std::vector<history::HistoryEvent> events;
        std::string why;
    };
    auto fetched = std::make_shared<Fetched>();
    // Up to now: what the window polls from here on is its own.
    QThread* worker = QThread::create([load = options_.earlierHistory, cell = options_.cell.toStdString(), fetched,
                                       until = std::chrono::system_clock::now()] {
        try {
            fetched->events = load(cell, until);
        } catch (const std::exception& e) {
            fetched->why = e.what();
        }
    });
    // The window may close first: the thread then ends on its own, and its result goes with it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, fetched] {
        earlierPending_ = false;
        if (!fetched->why.empty())
            errors_->addLine(display_->QuvGetDBString("QuvHostHistorianFailed|" + QString::fromStdString(fetched->why)));
        else recorder_->adopt(std::move(fetched->events));
    });
    earlierPending_ = true;
    worker->start();
}

void HostWindow::buildPanels()
{
    // Above the display, in the window's own space: the strip never covers the control.
    banner_ = notLiveBanner(this);
    auto* top = new QWidget(this);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner_);
    column->addWidget(new DisplayArea(display_, options_.zoom, this), 1);
    errors_ = new ErrorPanel(this);
    historyPanel_ = new HistoryPanel(recorder_->history(), this);
    connect(historyPanel_, &HistoryPanel::nodeChosen, this, &HostWindow::markNode);
    recorder_->onChange = [this] { historyPanel_->refresh(); };
    split_ = new DisplaySplit(top, errors_, text("QuvHostErrorPanel"), historyPanel_, text("QuvDiagHistTitle"), this);
    setCentralWidget(split_);
    historyPanel_->refresh();
}

void HostWindow::connectDisplay()
{
    using W = qt::QuvDiagWidget;
    connect(display_, QOverload<qint16&>::of(&W::CloseView), this, &HostWindow::onCloseView, Qt::DirectConnection);
    connect(display_, &W::QuvDiagError, this, &HostWindow::onQuvDiagError, Qt::DirectConnection);
    connect(display_, &W::operationFailed, this, [this](const QString& op, int number, const QString& description) {
        errors_->addLine(op + ": " + description + " (" + QString::number(number) + ")");
    });
    for (auto view : {&W::StateView, &W::ErrView, &W::ConfView})
        connect(display_, view, this, &HostWindow::detailViewOpened, Qt::DirectConnection);
    // The widget judges after every poll and, while no poll comes, four times a second, and tells
    // each change; the observers hear it from the feed, which judges at the same moments.
    connect(display_, &W::liveChanged, this, [this] {
        pollFeed().judgeLive();
        updateLiveState();
        tellNotLive();
    });
    observe(std::make_unique<ChangedReads>([this] { updateLiveState(); }));
}

const history::ChangeHistory& HostWindow::changeHistory() const noexcept { return recorder_->history(); }

history::PollFeed& HostWindow::pollFeed() noexcept { return display_->pollFeed(); }

void HostWindow::observe(std::unique_ptr<history::PollObserver> observer)
{
    pollFeed().subscribe(*observer);
    observers_.push_back(std::move(observer));
}

QString HostWindow::text(const char* key) const { return display_->QuvGetDBString(QString::fromLatin1(key)); }

QString HostWindow::title() const
{
    if (options_.cell.isEmpty()) return text("QuvHostTitle");
    return display_->QuvGetDBString("QuvHostCellTitle|" + options_.cell);
}

void HostWindow::closeEvent(QCloseEvent* e)
{
    if (options_.remember) rememberLayout(*this, *split_);
    QMainWindow::closeEvent(e);
}

void HostWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The frame is known once the window is shown.
    keepFrameOnScreen(*this);
}

void HostWindow::start()
{
    errors_->clear();
    status_->setSaved({});
    {
        // The layout lets pending events run before each node, so that ticks and host calls
        // are served while it works; the window is painted once the circuit is laid out, not
        // half built at each node.
        const PaintsHeld held(*this);
        // The display tells its feed, and so the window's observers, of the start.
        display_->InitQuv(options_.sim);
    }
    if (const QuvCircuit* c = display_->display().circuit()) {
        QStringList names;
        for (int32_t i = 2; i <= c->cStateValues.Count(); ++i) names << QString::fromStdString(c->cStateValues.Item(i));
        historyPanel_->setInputNames(names);
        historyPanel_->setNodeCount(c->cNodes.Count());
    }
    updateLiveState();
}

void HostWindow::markNode(int node)
{
    auto& nodes = display_->display().form().QuvDiagNode;
    if (node < 1 || !nodes.Exists(static_cast<int16_t>(node))) return;
    // As a click on the tile: the same marking, events and captions.
    try {
        display_->display().form().userClick(nodes(static_cast<int16_t>(node)));
    } catch (...) {
        // The tile is out of reach (another view is open): nothing to mark.
    }
}

void HostWindow::onCloseView(qint16& viewType)
{
    const int v = viewType;
    if (v >= control::kStartupBase) {
        const int k = v - control::kStartupBase;
        // After a start that failed with an error protocol the control has chosen the error
        // view: open it once the start-up has returned.
        if (k >= 1 && k <= control::kStartupMaxProtocolCode && display_->iViewType() == control::kViewError)
            QTimer::singleShot(0, this, [this] { display_->ShowErr(); });
    } else {
        // Back to the circuit view from any detail view.
        display_->setiViewType(control::kViewCircuit);
    }
    actions_->large->setEnabled(true);
    actions_->compact->setEnabled(true);
}

void HostWindow::detailViewOpened()
{
    // The layouts are the circuit view's: switched from a detail view they would rebuild what
    // the view covers.
    actions_->large->setEnabled(false);
    actions_->compact->setEnabled(false);
}

void HostWindow::onQuvDiagError()
{
    const auto list = display_->display().cErrColl();
    errors_->showNewEntries(*list);
}

QString HostWindow::notLiveReason() const
{
    if (display_->isLive()) return {};
    QString reason = QString::fromStdString(shell::notLiveWord()) + QStringLiteral(" – ") + display_->notLiveReason();
    // What the operator can do about it (where the details are, how to start again).
    const std::string hint = shell::notLiveHintText(display_->display().liveState());
    if (!hint.empty()) reason += QStringLiteral(" – ") + QString::fromStdString(hint);
    return reason;
}

void HostWindow::tellNotLive()
{
    // Standard error is a service's journal: each new cause once, not each second of it.
    const shell::LiveState s = display_->display().liveState();
    const auto cause = std::make_pair(s.reason, s.outcome.outcome);
    if (s.live || (toldNotLive_ && *toldNotLive_ == cause)) {
        if (s.live) toldNotLive_.reset();
        return;
    }
    toldNotLive_ = cause;
    std::fprintf(stderr, "quvdiag-host: %s\n", notLiveReason().toLocal8Bit().constData());
}

void HostWindow::updateLiveState()
{
    const QString reason = notLiveReason();
    // "NOT LIVE" stands in the title exactly while the strip shows, in every language.
    const QString word = QString::fromStdString(shell::notLiveWord());
    const QString marker = word.contains(kNotLiveMarker) ? word : word + " (" + kNotLiveMarker + ")";
    setWindowTitle(reason.isEmpty() ? title()
                                    : marker + QStringLiteral(" – ") + display_->notLiveReason() + QStringLiteral(" – ") + title());
    banner_->setText(reason);
    banner_->setVisible(!reason.isEmpty());
    status_->setSource(!options_.cell.isEmpty() ? display_->QuvGetDBString("QuvHostSourceRemote|" + options_.cell)
                                                : text(options_.sim ? "QuvHostSourceSim" : "QuvHostSourceDriver"));
    status_->setPolling(reason.isEmpty() ? text("QuvHostPolling") : text("QuvHostPollingNotLive"));
    const auto read = display_->pollFeed().lastChangedRead();
    status_->setLastRead(read ? display_->QuvGetDBString("QuvHostLastChangedRead|" + clockTime(*read)) : text("QuvHostNoChangedRead"));
}

QString HostWindow::helpText() const { return keysAndGestures(actions(), [this](const char* key) { return text(key); }); }

void HostWindow::showHelp()
{
    TextDialog(withoutMnemonic(text("QuvHostHelpKeys")), helpText(), text("QuvHostClose"), kHelpEm, this).exec();
}

void HostWindow::showAbout()
{
    TextDialog(withoutMnemonic(text("QuvHostAbout")), text("QuvHostAboutText"), text("QuvHostClose"), kAboutEm, this).exec();
}

void HostWindow::back()
{
    // Back in the circuit view the control reads once more: the display's feed tells the
    // observers of that read.
    display_->CloseView();
}

void HostWindow::save()
{
    if (options_.readOnly) return;
    display_->SaveConf();
    // The control tells what its save did and where; the time tells which Ctrl+S it answers.
    const auto& outcome = display_->display().saveOutcome();
    status_->setSaved(clockTime(std::chrono::system_clock::now()) + QStringLiteral("  ") +
                      QString::fromStdString(config::saveOutcomeText(outcome)));
}

void HostWindow::stop()
{
    display_->ResetQuv(0);
    updateLiveState();
}

void HostWindow::toggleHistory() { split_->toggleHistory(); }

}  // namespace quv::host
