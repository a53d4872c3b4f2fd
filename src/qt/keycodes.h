#pragma once
// Key codes and shift states as the model's handlers read them (the system's virtual-key codes:
// 13 Enter, 37 to 40 the arrows, ...), and their mapping from Qt's keys.
#include <cstdint>

class QKeyEvent;

namespace quv::qt {

constexpr int16_t vbKeyBack = 8;
constexpr int16_t vbKeyTab = 9;
constexpr int16_t vbKeyReturn = 13;
constexpr int16_t vbKeyEscape = 27;
constexpr int16_t vbKeySpace = 32;
constexpr int16_t vbKeyPageUp = 33;
constexpr int16_t vbKeyPageDown = 34;
constexpr int16_t vbKeyEnd = 35;
constexpr int16_t vbKeyHome = 36;
constexpr int16_t vbKeyLeft = 37;
constexpr int16_t vbKeyUp = 38;
constexpr int16_t vbKeyRight = 39;
constexpr int16_t vbKeyDown = 40;
constexpr int16_t vbKeyInsert = 45;
constexpr int16_t vbKeyDelete = 46;
constexpr int16_t vbKeyF1 = 112;
constexpr int16_t vbKeyF2 = 113;

constexpr int16_t vbShiftMask = 1;
constexpr int16_t vbCtrlMask = 2;
constexpr int16_t vbAltMask = 4;

// The key code of a Qt key press, 0 for keys the model has no code for.
int16_t keyCodeOf(const QKeyEvent& e);
// The shift state of a Qt key press (1 Shift, 2 Ctrl, 4 Alt, added).
int16_t shiftOf(const QKeyEvent& e);

}  // namespace quv::qt
