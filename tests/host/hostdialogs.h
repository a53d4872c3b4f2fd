#pragma once
// The host tests' look at the window's menus and the dialogs they open.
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

}  // namespace quv::test
