#pragma once
// The host tests' look at the window: its menus, the dialogs they open, the configuration tree;
// and a window started on the test's cell.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <memory>

#include "form/form.h"
#include "form/tree.h"
#include "hostwindow.h"

namespace quv::test {

// The entry of the window's menus with this text; null when there is none.
inline QAction* menuEntry(QMainWindow& window, const QString& text)
{
    for (QAction* m : window.menuBar()->actions())
        for (QAction* a : m->menu()->actions())
            if (a->text() == text) return a;
    return nullptr;
}

// What the modal dialog an action opens shows, and where it lies; it is closed again at once.
struct DialogSeen {
    bool opened = false;
    QString title;
    QString text;
    QStringList buttons;
    QRect frame;          // the dialog with its frame, in screen coordinates
    QRect buttonsFrame;   // its buttons together
    bool scrollsSideways = false;  // the text is wider than the dialog
};

inline DialogSeen openDialog(QAction* open)
{
    auto seen = std::make_shared<DialogSeen>();
    if (!open) return *seen;
    QTimer::singleShot(0, [seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen->opened = true;
        seen->title = dialog->windowTitle();
        if (auto* body = dialog->findChild<QTextBrowser*>()) {
            seen->text = body->toPlainText();
            seen->scrollsSideways = body->horizontalScrollBar()->isVisible();
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            seen->buttons << b->text();
            seen->buttonsFrame |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        }
        seen->frame = dialog->frameGeometry();
        dialog->accept();
    });
    open->trigger();
    return *seen;
}

// A window of options in simulation, shown and started.
inline std::unique_ptr<host::HostWindow> startedWindow(host::HostOptions options = {})
{
    options.sim = true;
    auto w = std::make_unique<host::HostWindow>(options);
    w->show();
    w->start();
    return w;
}

// Selects the tree's first entry without children (the icon directory under the global
// settings), its parents opened, and gives the tree the focus of the form; 0 when there is none.
inline int32_t selectFirstLeaf(form::Tree& t, form::Form& f)
{
    int32_t leaf = 0;
    for (int32_t i = 1; i <= t.Count() && leaf == 0; ++i)
        if (t.childCount(i) == 0) leaf = i;
    if (leaf == 0) return 0;
    for (int32_t p = t.parentOf(leaf); p != 0; p = t.parentOf(p)) t.setExpanded(p, true);
    t.setSelectedItem(leaf);
    f.setFocus(t);
    return leaf;
}

}  // namespace quv::test
