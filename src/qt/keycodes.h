#pragma once
// The mapping of Qt's key presses to the model's key codes (form/keycodes.h names those the
// model's handlers test; letters, digits and function keys keep the system's numbering).
#include <cstdint>

class QKeyEvent;

namespace quv::qt {

// The key code of a Qt key press, 0 for keys the model has no code for.
int16_t keyCodeOf(const QKeyEvent& e);
// The shift state of a Qt key press (form::key::ShiftMask, CtrlMask, AltMask, added).
int16_t shiftOf(const QKeyEvent& e);

}  // namespace quv::qt
