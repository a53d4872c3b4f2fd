#include "hostwindow.h"

#include <array>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "control/displaycontext.h"
#include "control/viewtype.h"
#include "diagnosis/quvcircuit.h"
#include "displayarea.h"
#include "form/timer.h"
#include "history/changehistory.h"
#include "history/circuitimage.h"
#include "history/historycsv.h"
#include "historypanel.h"
#include "keynames.h"
#include "qt/quvdiagwidget.h"
#include "quvdiag_version.h"
#include "shell/liveness.h"
#include "shell/quvdiagdisplay.h"

#ifdef QUVDIAG_WITH_MQTT
#include "mqtt/circuitstateof.h"
#include "mqtt/statepublisher.h"
#endif

namespace quv::host {

namespace {

// The error panel's share of the height below the menu until the operator drags the split.
constexpr int kDisplayShare = 4;
constexpr int kErrorShare = 1;
// Room kept free of the screen's available area for the window manager's frame.
constexpr int kFrameAllowance = 48;

// The marker of a picture that is not live in the window title, in every language, so that
// window lists, screen readers and remote viewers find it.
constexpr const char* kNotLiveMarker = "NOT LIVE";

QSettings layoutSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "QuvDiag", "quvdiag-host"); }

QString withoutMnemonic(QString s) { return s.remove('&'); }

// The state each tile shows, with its node type's hidden inputs; a node without a tile counts
// every input.
std::function<int16_t(int16_t)> tileStates(const shell::QuvDiagDisplay& display, const QuvCircuit& c)
{
    return [&display, &c](int16_t n) {
        static constexpr std::array<int16_t, kInputStateCount> kEveryInput = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        const auto& nodes = display.form().QuvDiagNode;
        return nodes.Exists(n) ? nodes(n).iIsError : c.IsNodeState(n, kEveryInput);
    };
}

shell::DisplayServices servicesOf(const HostOptions& o)
{
    shell::DisplayServices services;
    if (o.driver) services.circuit.makeDriver = o.driver;
    return services;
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

    // Above the display, in the window's own space: the strip never covers the control.
    banner_ = new QLabel(this);
    banner_->setObjectName("notLiveBanner");
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setWordWrap(true);
    banner_->setStyleSheet("QLabel { background: rgb(200, 0, 0); color: white; font-weight: bold; padding: 4px; }");
    banner_->hide();

    area_ = new DisplayArea(display_, options_.zoom, this);
    auto* top = new QWidget(this);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner_);
    column->addWidget(area_, 1);

    auto* errors = new QWidget(this);
    errors->setObjectName("errorPanel");
    auto* errorColumn = new QVBoxLayout(errors);
    errorColumn->setContentsMargins(4, 2, 4, 2);
    errorColumn->setSpacing(2);
    // Its title is the tab's.
    errorList_ = new QListWidget(errors);
    errorList_->setObjectName("errorList");
    errorColumn->addWidget(errorList_, 1);

    // Below the display, the error panel and the change history share one place.
    errorPanel_ = errors;
    history_ = std::make_unique<history::ChangeHistory>(options_.historySize);
    // The circuit's own events in the display's language from the first (the inputs' names come
    // with the model at the start).
    history_->setInputNames({}, text("QuvDiagHistProtocol").toStdString(), text("QuvDiagHistLive").toStdString());
    historyPanel_ = new HistoryPanel(*history_, this);
    lowerTabs_ = new QTabWidget(this);
    lowerTabs_->setObjectName("lowerPanels");
    lowerTabs_->addTab(errors, text("QuvHostErrorPanel"));
    lowerTabs_->addTab(historyPanel_, text("QuvDiagHistTitle"));
    connect(historyPanel_, &HistoryPanel::nodeChosen, this, &HostWindow::markNode);
    if (options_.showHistory) lowerTabs_->setCurrentWidget(historyPanel_);

    // The operator drags the border between the display and the panels below; each keeps its
    // share when the window changes size.
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setObjectName("displaySplit");
    split_->setChildrenCollapsible(false);
    split_->addWidget(top);
    split_->addWidget(lowerTabs_);
    split_->setStretchFactor(0, kDisplayShare);
    split_->setStretchFactor(1, kErrorShare);
    setCentralWidget(split_);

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
    connect(display_, &qt::QuvDiagWidget::operationFailed, this, [this](const QString& op, int number, const QString& description) {
        errorList_->addItem(QDateTime::currentDateTime().toString("HH:mm:ss") + "  " + op + ": " + description + " (" +
                            QString::number(number) + ")");
    });
    // Heard after the display's own poll: it tells whether that poll read changed data.
    display_->display().form().Timer1.tick.connect([this] { onTick(); });
    // The widget judges after every poll and four times a second, and tells each change.
    connect(display_, &qt::QuvDiagWidget::liveChanged, this, &HostWindow::updateLiveState);
    connect(display_, &qt::QuvDiagWidget::liveChanged, this, [this](bool live) {
        rememberLive(live);
        publishState();
    });

    // The history file: what it kept is read back, and every new event goes into it. One that
    // cannot be written is told once in the error panel; the display goes on without it.
    if (!options_.historyFile.isEmpty()) {
        historyFile_ = std::make_unique<history::HistoryFile>(options_.historyFile.toStdString(), [this](const std::string& why) {
            errorList_->addItem(QDateTime::currentDateTime().toString("HH:mm:ss") + "  " +
                                display_->QuvGetDBString("QuvHostHistoryFileFailed|" + QString::fromStdString(why)));
        });
        history_->adopt(historyFile_->start(history_->capacity()));
        history_->onEvent = [this](const history::HistoryEvent& e) { historyFile_->write(e); };
        historyPanel_->refresh();
    }

    placeOnScreen();
    if (options_.showHistory) roomForHistory();
    // Ctrl+C and SIGTERM end the program without closing the window: the layout is kept then too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &HostWindow::saveLayout);
    updateLiveState();
}

HostWindow::~HostWindow()
{
    QCoreApplication::removeTranslator(keyNames_.get());
    // The publisher says goodbye before the display goes.
    publisher_.reset();
}

QString HostWindow::text(const char* key) const { return display_->QuvGetDBString(QString::fromLatin1(key)); }

QString HostWindow::title() const
{
    if (options_.cell.isEmpty()) return text("QuvHostTitle");
    return display_->QuvGetDBString("QuvHostCellTitle|" + options_.cell);
}

void HostWindow::publishTo(std::unique_ptr<mqtt::StatePublisher> publisher)
{
    publisher_ = std::move(publisher);
    publishState();
}

void HostWindow::publishState()
{
#ifdef QUVDIAG_WITH_MQTT
    if (!publisher_) return;
    const QuvCircuit* c = display_->display().circuit();
    if (!c) return;
    try {
        const auto& nodes = display_->display().form().QuvDiagNode;
        // What the tiles show: their display state with the hidden inputs, and their labels.
        const auto shown = tileStates(display_->display(), *c);
        const auto labels = [&](int16_t n) {
            return nodes.Exists(n) ? std::array<std::string, 2>{nodes(n).SLABEL1(), nodes(n).SLABEL2()} : std::array<std::string, 2>{};
        };
        publisher_->publish(mqtt::circuitStateOf(*c, display_->display().pollOutcome(), display_->display().liveState(), shown, labels));
    } catch (...) {
        // A state that cannot be put together is not published; the display goes on.
    }
#endif
}

void HostWindow::placeOnScreen()
{
    QSize want = options_.size.isValid() ? options_.size : sizeHint();
    if (options_.remember) {
        QSettings s = layoutSettings();
        // A size asked for on the command line wins over the remembered one.
        if (!options_.size.isValid() && restoreGeometry(s.value("window/geometry").toByteArray())) want = size();
        split_->restoreState(s.value("window/split").toByteArray());
    }
    // Never larger than the screen's available area, whatever the scale factor: the display
    // scales down to what is left (or scrolls at a fixed zoom).
    if (const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect room = sc->availableGeometry();
        want = want.boundedTo(QSize(room.width(), std::max(1, room.height() - kFrameAllowance)));
        resize(want);
        if (!room.contains(frameGeometry())) move(room.topLeft());
    } else {
        resize(want);
    }
}

void HostWindow::saveLayout()
{
    if (!options_.remember) return;
    QSettings s = layoutSettings();
    s.setValue("window/geometry", saveGeometry());
    s.setValue("window/split", split_->saveState());
}

void HostWindow::closeEvent(QCloseEvent* e)
{
    saveLayout();
    QMainWindow::closeEvent(e);
}

QAction* HostWindow::operation(const char* key, const QKeySequence& shortcut, void (HostWindow::*slot)())
{
    auto* a = new QAction(text(key), this);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::ApplicationShortcut);
    // Shown beside the entry, as menus show their keys.
    a->setShortcutVisibleInContextMenu(true);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
}

void HostWindow::buildActions()
{
    QMenu* view = menuBar()->addMenu(text("QuvHostMenuView"));
    QMenu* node = menuBar()->addMenu(text("QuvHostMenuNode"));
    QMenu* conf = menuBar()->addMenu(text("QuvHostMenuConf"));
    QMenu* control = menuBar()->addMenu(text("QuvHostMenuControl"));
    QMenu* help = menuBar()->addMenu(text("QuvHostMenuHelp"));

    QToolBar* keys = new QToolBar(text("QuvHostSoftKeys"), this);
    keys->setObjectName("softKeys");
    keys->setMovable(false);
    keys->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Beside the display, as the soft keys of an operator panel.
    addToolBar(Qt::RightToolBarArea, keys);

    const auto soft = [&](QMenu* menu, const char* key, const QKeySequence& shortcut, void (HostWindow::*slot)()) {
        QAction* a = operation(key, shortcut, slot);
        menu->addAction(a);
        QAction* k = keys->addAction(shortcut.toString(QKeySequence::NativeText) + "  " + withoutMnemonic(a->text()));
        connect(k, &QAction::triggered, a, &QAction::trigger);
        return a;
    };
    soft(view, "QuvHostStates", Qt::Key_F1, &HostWindow::states);
    soft(view, "QuvHostErrors", Qt::Key_F2, &HostWindow::errors);
    soft(view, "QuvHostConfiguration", Qt::Key_F3, &HostWindow::configuration);
    soft(view, "QuvHostBack", Qt::Key_F4, &HostWindow::back);
    soft(node, "QuvHostPrevious", Qt::Key_F5, &HostWindow::previous);
    soft(node, "QuvHostNext", Qt::Key_F6, &HostWindow::next);
    soft(node, "QuvHostUp", Qt::Key_F7, &HostWindow::up);
    soft(node, "QuvHostDown", Qt::Key_F8, &HostWindow::down);
    soft(view, "QuvHostLarge", Qt::Key_F9, &HostWindow::large);
    soft(view, "QuvHostCompact", Qt::Key_F11, &HostWindow::compact);
    soft(view, "QuvHostHistory", Qt::Key_F12, &HostWindow::history);
    // Every state by shape too, for those who cannot tell the colours apart.
    view->addSeparator();
    QAction* glyphs = view->addAction(text("QuvHostGlyphs"));
    glyphs->setObjectName("glyphsAction");
    glyphs->setCheckable(true);
    glyphs->setChecked(display_->glyphs());
    connect(glyphs, &QAction::toggled, display_, &qt::QuvDiagWidget::setGlyphs);
    connect(display_, &qt::QuvDiagWidget::glyphsChanged, glyphs, &QAction::setChecked);
    conf->addAction(operation("QuvHostEntryUp", QKeySequence(Qt::CTRL | Qt::Key_Up), &HostWindow::entryUp));
    conf->addAction(operation("QuvHostEntryDown", QKeySequence(Qt::CTRL | Qt::Key_Down), &HostWindow::entryDown));
    // A remote cell's configuration is not this computer's to change.
    if (!options_.readOnly) {
        conf->addAction(operation("QuvHostEditEntry", QKeySequence(Qt::CTRL | Qt::Key_E), &HostWindow::editEntry));
        soft(conf, "QuvHostSave", QKeySequence(Qt::CTRL | Qt::Key_S), &HostWindow::save);
    }
    control->addAction(operation("QuvHostRestart", QKeySequence(Qt::CTRL | Qt::Key_R), &HostWindow::restart));
    control->addAction(operation("QuvHostStop", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &HostWindow::reset));
    control->addSeparator();
    control->addAction(operation("QuvHostQuit", QKeySequence(Qt::CTRL | Qt::Key_Q), &HostWindow::quit));
    help->addAction(operation("QuvHostHelpKeys", QKeySequence(Qt::SHIFT | Qt::Key_F1), &HostWindow::showHelp));
    QAction* about = new QAction(text("QuvHostAbout"), this);
    connect(about, &QAction::triggered, this, &HostWindow::showAbout);
    help->addAction(about);
}

void HostWindow::start()
{
    errorList_->clear();
    errorsShown_ = 0;
    lastChangedRead_ = QDateTime();
    // A new start is compared with nothing: its first read is the history's baseline.
    history_->restart();
    display_->InitQuv(options_.sim);
    if (const QuvCircuit* c = display_->display().circuit()) {
        history::nameInputs(*history_, *c);
        QStringList names;
        for (int32_t i = 2; i <= c->cStateValues.Count(); ++i) names << QString::fromStdString(c->cStateValues.Item(i));
        historyPanel_->setInputNames(names);
        historyPanel_->setNodeCount(c->cNodes.Count());
        rememberRead();
    }
    updateLiveState();
    publishState();
}

void HostWindow::rememberRead()
{
    const QuvCircuit* c = display_->display().circuit();
    if (!c) return;
    try {
        const auto shown = tileStates(display_->display(), *c);
        const auto at = display_->display().pollOutcome().wallTime;
        if (history_->addRead(history::imageOf(*c, at == std::chrono::system_clock::time_point{} ? std::chrono::system_clock::now() : at,
                                               shown)) > 0)
            historyPanel_->refresh();
        historyPanel_->setNodeCount(c->cNodes.Count());
    } catch (...) {
        // A read the history cannot take leaves it as it was; the display goes on.
    }
}

void HostWindow::rememberLive(bool live)
{
    // The widget tells a new reason too; the history keeps only the changes of liveness.
    if (liveKnown_ && live == wasLive_) return;
    liveKnown_ = true;
    wasLive_ = live;
    history_->addLive(live, std::chrono::system_clock::now());
    historyPanel_->refresh();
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

void HostWindow::history()
{
    const bool show = lowerTabs_->currentWidget() != historyPanel_;
    lowerTabs_->setCurrentWidget(show ? historyPanel_ : errorPanel_);
    if (show) roomForHistory();
}

void HostWindow::roomForHistory()
{
    // The list and the timeline need room to be read: at least this share of the height.
    constexpr int kHistoryPercent = 45;
    const QList<int> sizes = split_->sizes();
    int total = sizes.value(0) + sizes.value(1);
    // Not laid out yet: the splitter takes the sizes as proportions when it is.
    if (total <= 0) total = 100;
    if (sizes.value(1) * 100 < total * kHistoryPercent)
        split_->setSizes({total - total * kHistoryPercent / 100, total * kHistoryPercent / 100});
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
    if (display_->display().bNewData()) {
        lastChangedRead_ = QDateTime::currentDateTime();
        rememberRead();
        updateLiveState();
    }
    publishState();
}

QString HostWindow::notLiveReason() const
{
    if (display_->isLive()) return {};
    return QString::fromStdString(shell::notLiveWord()) + QStringLiteral(" – ") + display_->notLiveReason();
}

void HostWindow::updateLiveState()
{
    const QString reason = notLiveReason();
    // "NOT LIVE" stands in the title exactly while the strip shows, in every language.
    const QString title = this->title();
    const QString word = QString::fromStdString(shell::notLiveWord());
    const QString marker = word.contains(kNotLiveMarker) ? word : word + " (" + kNotLiveMarker + ")";
    setWindowTitle(reason.isEmpty() ? title
                                    : marker + QStringLiteral(" – ") + display_->notLiveReason() + QStringLiteral(" – ") + title);
    banner_->setText(reason);
    banner_->setVisible(!reason.isEmpty());
    sourceLabel_->setText(!options_.cell.isEmpty() ? display_->QuvGetDBString("QuvHostSourceRemote|" + options_.cell)
                                                   : text(options_.sim ? "QuvHostSourceSim" : "QuvHostSourceDriver"));
    pollingLabel_->setText(reason.isEmpty() ? text("QuvHostPolling") : text("QuvHostPollingNotLive"));
    lastReadLabel_->setText(lastChangedRead_.isNull()
                                ? text("QuvHostNoChangedRead")
                                : display_->QuvGetDBString("QuvHostLastChangedRead|" + lastChangedRead_.toString("HH:mm:ss")));
}

QString HostWindow::helpText() const
{
    QString rows;
    const auto row = [&rows](const QString& key, const QString& what) {
        rows += "<tr><td><b>" + key.toHtmlEscaped() + "</b></td><td>" + what.toHtmlEscaped() + "</td></tr>";
    };
    // The window's own keys, as their menu entries name them.
    for (QAction* a : actions())
        if (!a->shortcut().isEmpty()) row(a->shortcut().toString(QKeySequence::NativeText), withoutMnemonic(a->text()));
    // The control's keys and gestures.
    row(text("QuvHostKeyArrows"), text("QuvHostKeyArrowsWhat"));
    row(text("QuvHostKeyTab"), text("QuvHostKeyTabWhat"));
    row(text("QuvHostKeyEnterEsc"), text("QuvHostKeyEnterEscWhat"));
    row(text("QuvHostGestureClick"), text("QuvHostGestureClickWhat"));
    row(text("QuvHostGestureDoubleClick"), text("QuvHostGestureDoubleClickWhat"));
    row(text("QuvHostGestureWheel"), text("QuvHostGestureWheelWhat"));
    const QString version = QString("%1.%2.%3").arg(QUVDIAG_VERSION_MAJOR).arg(QUVDIAG_VERSION_MINOR).arg(QUVDIAG_VERSION_PATCH);
    return "<table cellspacing=\"4\">" + rows + "</table><p>" +
           display_->QuvGetDBString("QuvHostVersion|" + version).toHtmlEscaped() + "</p>";
}

void HostWindow::showMessage(const char* titleKey, const QString& body)
{
    // Built here rather than with QMessageBox's standard buttons, whose texts are Qt's.
    QMessageBox box(QMessageBox::NoIcon, withoutMnemonic(text(titleKey)), body, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::RichText);
    QPushButton* close = box.addButton(text("QuvHostClose"), QMessageBox::AcceptRole);
    box.setEscapeButton(close);
    box.setDefaultButton(close);
    box.exec();
}

void HostWindow::showHelp() { showMessage("QuvHostHelpKeys", helpText()); }

void HostWindow::showAbout() { showMessage("QuvHostAbout", text("QuvHostAboutText")); }

void HostWindow::next() { display_->SetNext(); }
void HostWindow::previous() { display_->SetPrevious(); }
void HostWindow::up() { display_->SetTop(); }
void HostWindow::down() { display_->SetBottom(); }
void HostWindow::large() { display_->Zoom(); }
void HostWindow::compact() { display_->UnZoom(); }
void HostWindow::states() { display_->ShowState(); }
void HostWindow::errors() { display_->ShowErr(); }
void HostWindow::configuration() { display_->ShowConf(); }
void HostWindow::save()
{
    if (!options_.readOnly) display_->SaveConf();
}
void HostWindow::back()
{
    display_->CloseView();
    // Back in the circuit view the control reads once more: a change that read shows is kept too.
    rememberRead();
}
void HostWindow::editEntry()
{
    if (!options_.readOnly) display_->EditNode();
}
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
