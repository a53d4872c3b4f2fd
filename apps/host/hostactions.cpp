/*
 * Fills the window's menu bar, its bar of soft keys and its shortcuts from one run of calls.
 * Builder makes each operation one QAction of the window; a soft key is a second action that
 * triggers the first, so menu, shortcut and soft key end in the same slot. Texts and key names are
 * fetched here once, so the window needs its display and its key name translator before this runs.
 */
#include "hostactions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "helptext.h"
#include "hostwindow.h"
#include "qt/quvdiagwidget.h"

namespace quv::host {

namespace {

// Needed only while the menus are built: the connections run between actions, window and display,
// so none of them refers to the Builder afterwards.
class Builder {
public:
    explicit Builder(HostWindow& w) : window_(w) {}

    // An operation of the window: its text from the catalogue, its key in the whole program.
    template <class Receiver, class Slot>
    QAction* operation(const char* key, const QKeySequence& shortcut, Receiver* receiver, Slot slot)
    {
        auto* a = new QAction(window_.text(key), &window_);
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::ApplicationShortcut);
        // Shown beside the entry, as menus show their keys.
        a->setShortcutVisibleInContextMenu(true);
        QObject::connect(a, &QAction::triggered, receiver, slot);
        // A shortcut works only for an action that sits on a widget; the help text too is made
        // from the window's actions().
        window_.addAction(a);
        return a;
    }
    // A menu entry that is a soft key too; the key follows the entry's enabled state.
    template <class Receiver, class Slot>
    QAction* soft(QMenu* menu, const char* key, const QKeySequence& shortcut, Receiver* receiver, Slot slot)
    {
        QAction* a = operation(key, shortcut, receiver, slot);
        menu->addAction(a);
        // The key action shows the key's name but gets no shortcut: the same shortcut on two
        // actions would be ambiguous and trigger neither. Key_F1 gives "F1", two spaces and the
        // entry's text.
        QAction* k = keys()->addAction(shortcut.toString(QKeySequence::NativeText) + "  " + withoutMnemonic(a->text()));
        QObject::connect(k, &QAction::triggered, a, &QAction::trigger);
        // Carries changes only, and one way; both actions start enabled, so they agree from the
        // outset.
        QObject::connect(a, &QAction::enabledChanged, k, &QAction::setEnabled);
        return a;
    }
    QMenu* menu(const char* key) { return window_.menuBar()->addMenu(window_.text(key)); }

private:
    QToolBar* keys()
    {
        // Made by the first soft(), so the keys stand in the order of the soft() calls, across the
        // menus.
        if (keys_) return keys_;
        keys_ = new QToolBar(window_.text("QuvHostSoftKeys"), &window_);
        keys_->setObjectName("softKeys");
        keys_->setMovable(false);
        keys_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Beside the display, as the soft keys of an operator panel.
        window_.addToolBar(Qt::RightToolBarArea, keys_);
        return keys_;
    }

    HostWindow& window_;
    QToolBar* keys_ = nullptr;
};

// Entry and display follow each other. The echo ends at the entry, as QAction::setChecked emits
// toggled only on a change; the start state is set before connecting, so it is not sent back to
// the display.
void glyphsEntry(QMenu* view, HostWindow& window, qt::QuvDiagWidget* display)
{
    // Every state by shape too, for those who cannot tell the colours apart.
    view->addSeparator();
    QAction* glyphs = view->addAction(window.text("QuvHostGlyphs"));
    glyphs->setObjectName("glyphsAction");
    glyphs->setCheckable(true);
    glyphs->setChecked(display->glyphs());
    QObject::connect(glyphs, &QAction::toggled, display, &qt::QuvDiagWidget::setGlyphs);
    QObject::connect(display, &qt::QuvDiagWidget::glyphsChanged, glyphs, &QAction::setChecked);
}

}  // namespace

HostActions buildHostActions(HostWindow& w, bool readOnly)
{
    using W = qt::QuvDiagWidget;
    W* d = &w.display();
    Builder b(w);
    // The menus are made first: this fixes their order in the bar, and the calls below may switch
    // between them.
    QMenu* view = b.menu("QuvHostMenuView");
    QMenu* node = b.menu("QuvHostMenuNode");
    QMenu* conf = b.menu("QuvHostMenuConf");
    QMenu* control = b.menu("QuvHostMenuControl");
    QMenu* help = b.menu("QuvHostMenuHelp");

    HostActions a;
    b.soft(view, "QuvHostStates", Qt::Key_F1, d, &W::ShowState);
    b.soft(view, "QuvHostErrors", Qt::Key_F2, d, &W::ShowErr);
    b.soft(view, "QuvHostConfiguration", Qt::Key_F3, d, QOverload<>::of(&W::ShowConf));
    b.soft(view, "QuvHostBack", Qt::Key_F4, &w, &HostWindow::back);
    b.soft(node, "QuvHostPrevious", Qt::Key_F5, d, &W::SetPrevious);
    b.soft(node, "QuvHostNext", Qt::Key_F6, d, &W::SetNext);
    b.soft(node, "QuvHostUp", Qt::Key_F7, d, &W::SetTop);
    b.soft(node, "QuvHostDown", Qt::Key_F8, d, &W::SetBottom);
    // The first-out mark stays until the operator has seen it.
    b.soft(node, "QuvHostAcknowledge", QKeySequence(Qt::CTRL | Qt::Key_A), d, &W::acknowledgeFirstOut);
    // Handed back because HostWindow disables both while a detail view is open; their soft keys
    // follow.
    a.large = b.soft(view, "QuvHostLarge", Qt::Key_F9, d, &W::Zoom);
    a.compact = b.soft(view, "QuvHostCompact", Qt::Key_F11, d, &W::UnZoom);
    b.soft(view, "QuvHostHistory", Qt::Key_F12, &w, &HostWindow::toggleHistory);
    glyphsEntry(view, w, d);
    conf->addAction(b.operation("QuvHostEntryUp", QKeySequence(Qt::CTRL | Qt::Key_Up), d, [d] { d->ChangeNode(1); }));
    conf->addAction(b.operation("QuvHostEntryDown", QKeySequence(Qt::CTRL | Qt::Key_Down), d, [d] { d->ChangeNode(-1); }));
    // A remote cell's configuration is not this computer's to change.
    if (!readOnly) {
        conf->addAction(b.operation("QuvHostEditEntry", QKeySequence(Qt::CTRL | Qt::Key_E), d, &W::EditNode));
        b.soft(conf, "QuvHostSave", QKeySequence(Qt::CTRL | Qt::Key_S), &w, &HostWindow::save);
    }
    control->addAction(b.operation("QuvHostRestart", QKeySequence(Qt::CTRL | Qt::Key_R), &w, &HostWindow::start));
    control->addAction(b.operation("QuvHostStop", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &w, &HostWindow::stop));
    control->addSeparator();
    control->addAction(b.operation("QuvHostQuit", QKeySequence(Qt::CTRL | Qt::Key_Q), &w, &QWidget::close));
    help->addAction(b.operation("QuvHostHelpKeys", QKeySequence(Qt::SHIFT | Qt::Key_F1), &w, &HostWindow::showHelp));
    // Without a key, About does not go through operation(): it belongs to the menu alone and stays
    // out of the window's actions().
    QAction* about = help->addAction(w.text("QuvHostAbout"));
    QObject::connect(about, &QAction::triggered, &w, &HostWindow::showAbout);
    return a;
}

}  // namespace quv::host
