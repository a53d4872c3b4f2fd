#include "hostwindow.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "control/viewtype.h"
#include "form/timer.h"
#include "qt/quvdiagwidget.h"
#include "control/displaycontext.h"
#include "shell/liveness.h"
#include "shell/quvdiagdisplay.h"

namespace quv::host {

// A red band across the top of the display while the picture is not live. A child of the
// display widget, so that it is part of every picture of it (screenshots included).
class NotLiveBanner : public QLabel {
public:
    explicit NotLiveBanner(QWidget* parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet("QLabel { background: rgba(200, 0, 0, 215); color: white; font-weight: bold; padding: 4px; }");
        hide();
    }
    void place()
    {
        if (!parentWidget()) return;
        setGeometry(0, 0, parentWidget()->width(), qMax(28, parentWidget()->height() / 12));
        raise();
    }
};

namespace {

constexpr int kLiveCheckMs = 250;  // the banner follows a stop within a second

QString aboutText()
{
    return QObject::tr(
        "<p><b>QuvDiag</b> shows the state of a robot cell's safety circuit: every node with its "
        "inputs, the pending errors and the display configuration.</p>"
        "<p><b>QuvDiag is a diagnostic aid. It is not part of the safety function</b> and must "
        "never be relied on to decide that a cell is safe to enter or to start: the safety "
        "circuit itself decides. A picture that is not live (see the red banner) shows the past.</p>");
}

}  // namespace

HostWindow::HostWindow(const HostOptions& options, QWidget* parent) : QMainWindow(parent), options_(options)
{
    setWindowTitle(tr("QuvDiag - safety circuit diagnosis"));
    display_ = new qt::QuvDiagWidget(this);
    display_->setZoom(options_.zoom);
    display_->setGraphState(options_.lamps);
    setCentralWidget(display_);
    banner_ = new NotLiveBanner(display_);

    errorList_ = new QListWidget(this);
    errorList_->setObjectName("errorList");
    auto* dock = new QDockWidget(tr("Errors"), this);
    dock->setObjectName("errorPanel");
    dock->setWidget(errorList_);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    sourceLabel_ = new QLabel(this);
    pollingLabel_ = new QLabel(this);
    lastReadLabel_ = new QLabel(this);
    statusBar()->addWidget(sourceLabel_);
    statusBar()->addWidget(pollingLabel_);
    statusBar()->addPermanentWidget(lastReadLabel_);

    buildActions();

    connect(display_, QOverload<qint16&>::of(&qt::QuvDiagWidget::CloseView), this, &HostWindow::onCloseView,
            Qt::DirectConnection);
    connect(display_, &qt::QuvDiagWidget::QuvDiagError, this, &HostWindow::onQuvDiagError, Qt::DirectConnection);
    connect(display_, &qt::QuvDiagWidget::operationFailed, this, [this](const QString& op, int number, const QString& text) {
        errorList_->addItem(QDateTime::currentDateTime().toString("HH:mm:ss") + "  " + op + ": " + text + " (" +
                            QString::number(number) + ")");
    });
    // Heard after the display's own poll: it tells whether that poll read changed data.
    display_->display().form().Timer1.tick.connect([this] { onTick(); });
    connect(display_, &qt::QuvDiagWidget::liveChanged, this, &HostWindow::updateLiveState);

    liveTimer_ = new QTimer(this);
    liveTimer_->setInterval(kLiveCheckMs);
    connect(liveTimer_, &QTimer::timeout, this, &HostWindow::updateLiveState);
    liveTimer_->start();
    updateLiveState();
}

HostWindow::~HostWindow() = default;

QAction* HostWindow::operation(const QString& text, const QKeySequence& key, void (HostWindow::*slot)())
{
    auto* a = new QAction(text, this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::ApplicationShortcut);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
}

void HostWindow::buildActions()
{
    QMenu* view = menuBar()->addMenu(tr("&View"));
    QMenu* node = menuBar()->addMenu(tr("&Node"));
    QMenu* conf = menuBar()->addMenu(tr("&Configuration"));
    QMenu* control = menuBar()->addMenu(tr("C&ontrol"));
    QMenu* help = menuBar()->addMenu(tr("&Help"));

    QToolBar* keys = new QToolBar(tr("Soft keys"), this);
    keys->setObjectName("softKeys");
    keys->setMovable(false);
    keys->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Beside the display, as the soft keys of an operator panel.
    addToolBar(Qt::RightToolBarArea, keys);

    const auto soft = [&](QMenu* menu, const QString& text, const QKeySequence& key, void (HostWindow::*slot)()) {
        QAction* a = operation(text, key, slot);
        menu->addAction(a);
        a->setText(text + "\t");
        QAction* k = keys->addAction(key.toString(QKeySequence::NativeText) + "  " + text);
        connect(k, &QAction::triggered, a, &QAction::trigger);
        return a;
    };
    soft(view, tr("States"), Qt::Key_F1, &HostWindow::states);
    soft(view, tr("Errors"), Qt::Key_F2, &HostWindow::errors);
    soft(view, tr("Configuration"), Qt::Key_F3, &HostWindow::configuration);
    soft(view, tr("Back"), Qt::Key_F4, &HostWindow::back);
    soft(node, tr("Previous"), Qt::Key_F5, &HostWindow::previous);
    soft(node, tr("Next"), Qt::Key_F6, &HostWindow::next);
    soft(node, tr("Up"), Qt::Key_F7, &HostWindow::up);
    soft(node, tr("Down"), Qt::Key_F8, &HostWindow::down);
    soft(view, tr("Large"), Qt::Key_F9, &HostWindow::large);
    soft(view, tr("Compact"), Qt::Key_F11, &HostWindow::compact);
    conf->addAction(operation(tr("Entry up"), QKeySequence(Qt::CTRL | Qt::Key_Up), &HostWindow::entryUp));
    conf->addAction(operation(tr("Entry down"), QKeySequence(Qt::CTRL | Qt::Key_Down), &HostWindow::entryDown));
    conf->addAction(operation(tr("Edit entry"), QKeySequence(Qt::CTRL | Qt::Key_E), &HostWindow::editEntry));
    soft(conf, tr("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &HostWindow::save);
    control->addAction(operation(tr("Restart display"), QKeySequence(Qt::CTRL | Qt::Key_R), &HostWindow::restart));
    control->addAction(operation(tr("Stop display"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &HostWindow::reset));
    control->addSeparator();
    control->addAction(operation(tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), &HostWindow::quit));
    QAction* about = new QAction(tr("About QuvDiag"), this);
    connect(about, &QAction::triggered, this, &HostWindow::showAbout);
    help->addAction(about);
}

void HostWindow::start()
{
    errorList_->clear();
    errorsShown_ = 0;
    lastChangedRead_ = QDateTime();
    startedAt_ = QDateTime::currentDateTime();
    display_->InitQuv(options_.sim);
    updateLiveState();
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
        return;
    }
    // Back to the circuit view from any detail view.
    display_->setiViewType(control::kViewCircuit);
}

void HostWindow::onQuvDiagError()
{
    const auto list = display_->display().cErrColl();
    // A new start released the list: its entries begin again.
    if (list->Count() < errorsShown_) errorsShown_ = 0;
    const QString at = QDateTime::currentDateTime().toString("HH:mm:ss");
    for (int32_t i = errorsShown_ + 1; i <= list->Count(); ++i)
        errorList_->addItem(at + "  " + QString::fromStdString(list->Item(i)));
    errorsShown_ = list->Count();
    errorList_->scrollToBottom();
}

void HostWindow::onTick()
{
    if (display_->display().bNewData()) lastChangedRead_ = QDateTime::currentDateTime();
}

QString HostWindow::notLiveReason() const
{
    if (display_->isLive()) return {};
    return QString::fromStdString(shell::notLiveWord()) + QStringLiteral(" – ") + display_->notLiveReason();
}

void HostWindow::updateLiveState()
{
    const QString reason = notLiveReason();
    // The title carries the state too, so that window lists, screen readers and remote viewers
    // see it: "NOT LIVE" stands in it exactly while the banner shows, in every language.
    const QString title = tr("QuvDiag - safety circuit diagnosis");
    setWindowTitle(reason.isEmpty() ? title : QStringLiteral("NOT LIVE – ") + title);
    banner_->setText(reason);
    banner_->place();
    banner_->setVisible(!reason.isEmpty());
    sourceLabel_->setText(options_.sim ? tr("Simulation file") : tr("Driver"));
    pollingLabel_->setText(reason.isEmpty() ? tr("Polling every 200 ms") : tr("Not live"));
    lastReadLabel_->setText(lastChangedRead_.isNull() ? tr("No changed read yet")
                                                      : tr("Last changed read %1").arg(lastChangedRead_.toString("HH:mm:ss")));
}

void HostWindow::showAbout() { QMessageBox::about(this, tr("About QuvDiag"), aboutText()); }

void HostWindow::next() { display_->SetNext(); }
void HostWindow::previous() { display_->SetPrevious(); }
void HostWindow::up() { display_->SetTop(); }
void HostWindow::down() { display_->SetBottom(); }
void HostWindow::large() { display_->Zoom(); }
void HostWindow::compact() { display_->UnZoom(); }
void HostWindow::states() { display_->ShowState(); }
void HostWindow::errors() { display_->ShowErr(); }
void HostWindow::configuration() { display_->ShowConf(); }
void HostWindow::save() { display_->SaveConf(); }
void HostWindow::back() { display_->CloseView(); }
void HostWindow::editEntry() { display_->EditNode(); }
void HostWindow::entryUp() { display_->ChangeNode(1); }
void HostWindow::entryDown() { display_->ChangeNode(-1); }
void HostWindow::restart() { start(); }
void HostWindow::quit() { close(); }
void HostWindow::reset()
{
    display_->ResetQuv(0);
    updateLiveState();
}

}  // namespace quv::host
