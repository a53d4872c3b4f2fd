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

}  // namespace quv::qt
