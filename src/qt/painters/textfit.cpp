#include "qt/painters/textfit.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <vector>

namespace quv::qt {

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

}  // namespace quv::qt
