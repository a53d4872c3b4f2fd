/*
 * Translates a Qt key event into the pair the model takes, a key code and a shift state, each
 * worked out from the event alone. The two belong together for Shift+Tab: keyCodeOf folds Backtab
 * into Tab, and shiftOf supplies the Shift that tells it from a plain Tab.
 */
#include "qt/keycodes.h"

#include <QKeyEvent>

#include "form/keycodes.h"

namespace quv::qt {

namespace {

// Codes of keys the model names nowhere but hands on to its handlers as the system numbers them.
constexpr int16_t kBack = 8;
constexpr int16_t kSpace = 32;
constexpr int16_t kInsert = 45;
constexpr int16_t kDelete = 46;
constexpr int16_t kF1 = 112;

}  // namespace

int16_t keyCodeOf(const QKeyEvent& e)
{
    namespace key = form::key;
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<int16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<int16_t>('0' + (k - Qt::Key_0));
    // Qt numbers these keys consecutively, as it does letters and digits, so the offset from the
    // first is enough: Key_F5 gives 112 + 4 = 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<int16_t>(kF1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return kBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Return;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return kSpace;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return kInsert;
    case Qt::Key_Delete: return kDelete;
    default: return 0;
    }
}

int16_t shiftOf(const QKeyEvent& e)
{
    int16_t s = 0;
    // Backtab is Shift+Tab even where the platform reports no modifier with it.
    if ((e.modifiers() & Qt::ShiftModifier) || e.key() == Qt::Key_Backtab) s |= form::key::ShiftMask;
    // Each mask is ORed in on its own, so Ctrl+Alt carries both bits.
    if (e.modifiers() & Qt::ControlModifier) s |= form::key::CtrlMask;
    if (e.modifiers() & Qt::AltModifier) s |= form::key::AltMask;
    return s;
}

}  // namespace quv::qt
