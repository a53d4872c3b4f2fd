#include "plantwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "elidedlabel.h"
#include "elidedtext.h"
#include "hostwindow.h"
#include "mqtt/remotedriver.h"
#include "plantview.h"
#include "support/language.h"

namespace quv::host {

namespace {

// How often the window looks for news; the age of a state and staleness are judged at least
// once a second even when nothing arrives.
constexpr int kLookEveryMs = 100;
constexpr int kFullRefreshEvery = 10;
constexpr std::size_t kCellsInTitle = 3;

std::string catalogueText(const std::string& key)
{
    // A lookup that throws yields the key itself as the text.
    try {
        return GetDBString(key);
    } catch (...) {
        return key;
    }
}

}  // namespace

PlantWindow::PlantWindow(std::shared_ptr<mqtt::PlantWatcher> watcher, const HostOptions& cellOptions, QWidget* parent)
    : QMainWindow(parent), watcher_(std::move(watcher)), cellOptions_(std::make_unique<HostOptions>(cellOptions))
{
    setObjectName("plantWindow");
    setWindowTitle(text("QuvHostPlantTitle"));
    view_ = new PlantView(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(view_);
    setCentralWidget(scroll_);
    connect(view_, &PlantView::cellChosen, this, &PlantWindow::openCell);

    QMenu* plant = menuBar()->addMenu(text("QuvHostMenuPlant"));
    QAction* quit = plant->addAction(text("QuvHostQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutVisibleInContextMenu(true);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // On a small screen the status line's texts end in an ellipsis rather than widen the window.
    brokerLabel_ = new ElidedLabel(this);
    countLabel_ = new ElidedLabel(this);
    statusBar()->addWidget(brokerLabel_);
    statusBar()->addPermanentWidget(countLabel_);

    timer_ = new QTimer(this);
    timer_->setInterval(kLookEveryMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (watcher_->generation() != shownGeneration_ || ++sinceFullRefresh_ >= kFullRefreshEvery) refresh();
    });
    timer_->start();
    refresh();
    fitToScreen();
    view_->setFocus();
}

PlantWindow::~PlantWindow()
{
    // The cell's window uses the watcher through its driver: it goes first, without telling.
    if (cell_) {
        // Without this, the destroyed signal would call refresh on a window that is itself being
        // taken down.
        disconnect(cell_.data(), nullptr, this, nullptr);
        delete cell_.data();
    }
}

void PlantWindow::fitToScreen()
{
    // Four tiles a row where the screen has room, and as many rows as they need, never more than
    // the screen's available area: the view lays out as many tiles a row as fit and scrolls the
    // rest.
    constexpr QSize kAround(40, 80);  // the scroll area's frame and bar, the menu and status lines
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = s ? s->availableGeometry().size() - (frameGeometry().size() - geometry().size()) : QSize(4096, 4096);
    const int width = std::min(view_->sizeHint().width() + kAround.width(), room.width());
    const int height = std::min(view_->heightForWidth(width - kAround.width()) + kAround.height(), room.height());
    resize(QSize(width, height).expandedTo(minimumSizeHint()).boundedTo(room));
}

QString PlantWindow::text(const char* key) const { return QString::fromStdString(catalogueText(key)); }

void PlantWindow::openWhenKnown(const QString& cell)
{
    pendingCell_ = cell;
    refresh();
}

void PlantWindow::refresh()
{
    if (!pendingCell_.isEmpty() && watcher_->newestState(pendingCell_.toStdString())) {
        const QString cell = pendingCell_;
        pendingCell_.clear();
        openCell(cell);  // refreshes again
        return;
    }
    sinceFullRefresh_ = 0;
    shownGeneration_ = watcher_->generation();
    const std::vector<mqtt::CellSummary> cells = watcher_->cells();
    std::vector<PlantTile> tiles = plantBoard(cells, cell_ ? openCell_.toStdString() : std::string(), catalogueText);
    // The title names the worst cells, so that a window list or a remote viewer tells them too.
    QString title = text("QuvHostPlantTitle");
    for (std::size_t i = 0; i < tiles.size() && i < kCellsInTitle; ++i)
        title += (i == 0 ? QStringLiteral(" – ") : QStringLiteral(" · ")) + QString::fromStdString(tiles[i].cell) + ": " +
                 QString::fromStdString(tiles[i].headline);
    if (tiles.size() > kCellsInTitle) title += QStringLiteral(" · +") + QString::number(tiles.size() - kCellsInTitle);
    setWindowTitle(title);
    view_->setTiles(std::move(tiles));
    const mqtt::WatcherStatus st = watcher_->status();
    brokerLabel_->setFullText(text(st.connected ? "QuvHostPlantConnected" : "QuvHostPlantNotConnected"));
    int trouble = 0;
    for (const auto& c : cells)
        if (c.presence == mqtt::CellPresence::Offline || c.presence == mqtt::CellPresence::Stale || !c.live || c.worstState != 0)
            ++trouble;
    countLabel_->setFullText(QString::fromStdString(catalogueText("QuvHostPlantCount|" + std::to_string(trouble) + "/" +
                                                              std::to_string(cells.size()))));
}

void PlantWindow::openCell(const QString& cell)
{
    if (cell_ && openCell_ == cell) {
        cell_->raise();
        cell_->activateWindow();
        return;
    }
    if (!watcher_->summaryOf(cell.toStdString())) return;
    // One remote cell at a time: the one open before is closed first.
    if (cell_) {
        // Keeps the old window's destruction from starting a refresh halfway through the change.
        disconnect(cell_.data(), nullptr, this, nullptr);
        delete cell_.data();
    }
    HostOptions o = *cellOptions_;
    o.sim = false;
    o.remember = false;
    o.readOnly = true;
    o.cell = cell;
    // Every start of the window (Ctrl+R too) makes a new driver over the same watcher.
    std::shared_ptr<const mqtt::PlantWatcher> watcher = watcher_;
    // The lambda holds the watcher by shared pointer and the name by value, so it can still be
    // called after openCell has returned.
    o.driver = [watcher, name = cell.toStdString()] { return mqtt::remoteCellDriver(watcher, name); };
    auto* w = new HostWindow(o);
    w->setAttribute(Qt::WA_DeleteOnClose);
    cell_ = w;
    openCell_ = cell;
    connect(w, &QObject::destroyed, this, [this] { refresh(); });
    w->show();
    w->start();
    refresh();
}

void PlantWindow::closeEvent(QCloseEvent* e)
{
    // As a separate top-level window it would otherwise stay open and keep the application
    // running.
    if (cell_) cell_->close();
    QMainWindow::closeEvent(e);
}

}  // namespace quv::host
