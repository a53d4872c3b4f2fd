#pragma once
// Where the window lies and how large it is: the size asked for, else the one the user left it
// at (kept in the user's settings with the split), else its own; never larger than the screen's
// available area, whatever the scale factor.
#include <QRect>
#include <QSize>

class QSplitter;
class QWidget;

namespace quv::host {

// The room a window or dialog on w's screen may take: the screen's available area less the
// window manager's frame.
QRect roomOnScreenOf(const QWidget* w);
// Sizes and places window on its screen. remember: the remembered size and split are read.
void placeOnScreen(QWidget& window, QSplitter& split, QSize asked, bool remember);
// Once the window (or a dialog) is on the screen and its frame is known: makes it smaller and
// moves it until the frame lies inside the room too.
void keepFrameOnScreen(QWidget& window);
// Keeps window's size and split for the next start.
void rememberLayout(const QWidget& window, const QSplitter& split);

}  // namespace quv::host
