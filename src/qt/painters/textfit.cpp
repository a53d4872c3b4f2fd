#include "qt/painters/textfit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <vector>

namespace quv::qt {

namespace {

struct PlacedKey {
    QFont font;
    QString text;
    QSize room;
    int flags = 0;
    bool operator==(const PlacedKey& o) const { return flags == o.flags && room == o.room && text == o.text && font == o.font; }
};

size_t qHash(const PlacedKey& k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.font, k.text, k.room.width(), k.room.height(), k.flags);
}

// Enough for every text of a form's views; a form that shows more starts again.
constexpr qsizetype kPlacedLimit = 4096;

}  // namespace

QString elidedLine(const QFontMetrics& fm, const QString& text, int width)
{
    if (fm.horizontalAdvance(text) <= width) return text;
    return fm.elidedText(text, Qt::ElideRight, std::max(0, width));
}

WrappedText wrapInto(const QFont& font, const QString& text, const QSize& room)
{
    const QFontMetrics fm(font);
    WrappedText out;
    out.lineHeight = fm.height();
    // Most texts are one line that fits: no layout needed for them.
    if (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= room.width()) {
        out.lines.push_back(text);
        return out;
    }
    // Line breaks of the text are lines of their own, as the painter's own wrapping keeps them.
    QString laid = text;
    laid.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Line {
        int start;
        int length;
        double width;
    };
    std::vector<Line> lines;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(room.width());
        lines.push_back({l.textStart(), l.textLength(), l.naturalTextWidth()});
    }
    layout.endLayout();
    const int fitting = std::max(1, room.height() / std::max(1, out.lineHeight));
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < fitting; ++i) {
        const bool last = static_cast<int>(i) == fitting - 1 && i + 1 < lines.size();
        // The last line that fits takes the rest of the text, so the mark stands where it goes on.
        QString s = (last ? laid.mid(lines[i].start) : laid.mid(lines[i].start, lines[i].length));
        s.remove(QLatin1Char('\r'));
        if (!last) s.remove(QChar::LineSeparator);
        s.replace(QChar::LineSeparator, QLatin1Char(' '));
        while (s.endsWith(QLatin1Char(' '))) s.chop(1);
        if (last || lines[i].width > room.width()) {
            const QString e = elidedLine(fm, s, room.width());
            out.cut = out.cut || e != s;
            s = e;
        }
        out.lines.push_back(s);
    }
    return out;
}

PlacedText placeText(const QFont& font, const QString& text, const QSize& room, int flags)
{
    // Dropped with the application, before the font database the fonts of its keys come from.
    static QHash<PlacedKey, PlacedText> placed;
    static const bool dropped = [] {
        qAddPostRoutine([] { placed.clear(); });
        return true;
    }();
    (void)dropped;
    PlacedKey key{font, text, room, flags};
    const auto it = placed.constFind(key);
    if (it != placed.constEnd()) return *it;
    PlacedText t;
    t.wrapped = wrapInto(font, text, room);
    if (!t.wrapped.cut && t.wrapped.lines.size() == 1 && t.wrapped.lines.front() == text) {
        // The ink of the line where the alignment puts it: its baseline one ascent below the
        // top, its start where the rest of the room is shared out.
        const QFontMetricsF fm(font);
        const double advance = fm.horizontalAdvance(text);
        const double x = (flags & Qt::AlignRight) ? room.width() - advance : (flags & Qt::AlignHCenter) ? (room.width() - advance) / 2 : 0;
        const QRectF ink = fm.tightBoundingRect(text).translated(x, fm.ascent());
        t.inside = QRectF(QPointF(0, 0), QSizeF(room)).contains(ink.adjusted(-1, -1, 1, 1));
    }
    if (placed.size() >= kPlacedLimit) placed.clear();
    placed.insert(std::move(key), t);
    return t;
}

}  // namespace quv::qt
