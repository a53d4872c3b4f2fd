/*
 * Takes key presses ahead of the display widget and acts on two of them depending on the view:
 * returning true consumes the key, false leaves it to the control.
 */
#include "displaykeys.h"

#include <QKeyEvent>

#include "control/displayform.h"
#include "control/viewtype.h"
#include "qt/quvdiagwidget.h"

namespace quv::host {

DisplayKeys::DisplayKeys(qt::QuvDiagWidget& display, std::function<void()> back)
    : QObject(&display), display_(display), back_(std::move(back))
{
    display.installEventFilter(this);
}

bool DisplayKeys::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != &display_ || e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // Enter on the number pad carries KeypadModifier, so that one is let through; with Shift, Ctrl
    // or Alt the key stays the control's.
    if (k->modifiers() & ~Qt::KeypadModifier) return false;
    const int view = display_.iViewType();
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && view == control::kViewCircuit) {
        display_.ShowState();
        return true;
    }
    const bool detailView = view == control::kViewConfig || view == control::kViewState || view == control::kViewError;
    if (k->key() == Qt::Key_Escape && detailView && display_.display().form().trvConfQuv.editing() == 0) {
        // An empty back_ would throw here.
        back_();
        return true;
    }
    return false;
}

}  // namespace quv::host
