#pragma once
// Text that does not fit the room it is drawn in is drawn elided with "…" at the end of what
// shows, never cut off without a mark; the whole text is what the element's tooltip offers.
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

class QFontMetrics;

namespace quv::qt {

// One line in width pixels: the text itself when it fits, else as much as fits followed by "…".
QString elidedLine(const QFontMetrics& fm, const QString& text, int width);

// A text wrapped at words into room (pixels), each of its line breaks ("\n", "\r\n") starting
// a new line: the lines that fit its height, at least one. When text remains below the last
// line, or a word is wider than a line, the line concerned is elided and cut is set.
struct WrappedText {
    QStringList lines;
    int lineHeight = 0;
    bool cut = false;
};
WrappedText wrapInto(const QFont& font, const QString& text, const QSize& room);

// A text drawn into a box of size room with flags (an alignment and Qt::TextWordWrap), as a
// label draws it: wrapped as wrapInto wraps it, and whether its ink stays inside the box with a
// pixel to spare, so that drawing it needs no clip (only a text of one line that fits is
// measured for that; any other is clipped). Remembered for each font, text, room and flags,
// so that a repaint measures nothing it measured before; painting runs on the user-interface
// thread only, and so do these.
struct PlacedText {
    WrappedText wrapped;
    bool inside = false;
};
PlacedText placeText(const QFont& font, const QString& text, const QSize& room, int flags);

}  // namespace quv::qt
