// Text boxes: the platform's sunken edit frame with the text inside, wrapped at words when the
// box has several lines; greyed when disabled. A text that does not fit the box is elided where
// it stops, and its tooltip is the whole text.
#include <QPainter>
#include <QStyleOptionFrame>

#include "form/textbox.h"
#include "qt/elementpainter.h"
#include "qt/painters/focusframe.h"
#include "qt/painters/textfit.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class TextBoxPainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& t = static_cast<const form::TextBox&>(e);
        const bool enabled = t.isEffectivelyEnabled();
        p.fillRect(at.box, ctx.color(t.BackColor()));
        QStyleOptionFrame opt;
        opt.rect = at.box;
        opt.palette = ctx.palette();
        opt.palette.setColor(QPalette::Base, ctx.color(t.BackColor()));
        opt.state = QStyle::State_Sunken | (enabled ? QStyle::State_Enabled : QStyle::State_None);
        if (ctx.focused == &e) opt.state |= QStyle::State_HasFocus;
        opt.lineWidth = ctx.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt);
        opt.midLineWidth = 0;
        opt.frameShape = QFrame::StyledPanel;
        ctx.style()->drawPrimitive(QStyle::PE_FrameLineEdit, &opt, &p);
        if (ctx.focused == &e) paintFocusEdge(p, at.box, ctx.scaled(1), ctx);
        if (t.Text().empty()) return;
        const QRect inner = innerOf(at.box, ctx);
        p.save();
        p.setClipRect(inner, Qt::IntersectClip);
        const QFont font = fontOf(t, ctx);
        p.setFont(font);
        p.setPen(enabled ? ctx.color(t.ForeColor()) : ctx.color(form::systemColor(0x11)));
        const Fitted f = fit(t, font, inner);
        if (!f.cut) {
            const int flags = Qt::AlignLeft | (t.MultiLine() ? (Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignVCenter | Qt::TextSingleLine));
            p.drawText(inner, flags, textOf(t));
        } else if (!t.MultiLine()) {
            p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, f.lines.value(0));
        } else {
            for (int i = 0; i < f.lines.size(); ++i)
                p.drawText(QRect(inner.left(), inner.top() + i * f.lineHeight, inner.width(), f.lineHeight),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, f.lines[i]);
        }
        p.restore();
    }

    QString toolTip(const form::Element& e, const QPoint&, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& t = static_cast<const form::TextBox&>(e);
        if (t.Text().empty() || !fit(t, fontOf(t, ctx), innerOf(at.box, ctx)).cut) return {};
        return textOf(t);
    }

private:
    struct Fitted {
        QStringList lines;
        int lineHeight = 0;
        bool cut = false;
    };

    static QFont fontOf(const form::TextBox& t, const RenderContext& ctx)
    {
        return ctx.font(QString::fromStdString(t.FontName()), t.FontSize(), t.FontBold());
    }
    static QRect innerOf(const QRect& box, const RenderContext& ctx)
    {
        const int m = ctx.scaled(3);
        return box.adjusted(m, m - 1, -m, -m);
    }
    // Line breaks of the text as the system writes them.
    static QString textOf(const form::TextBox& t) { return QString::fromStdString(t.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    // What shows of the text in inner: a multi-line box wraps it at words and its breaks, one
    // line stands for itself; either is elided where it stops fitting.
    static Fitted fit(const form::TextBox& t, const QFont& font, const QRect& inner)
    {
        Fitted f;
        const QString text = textOf(t);
        if (t.MultiLine()) {
            const WrappedText w = wrapInto(font, text, inner.size());
            f.lines = w.lines;
            f.lineHeight = w.lineHeight;
            f.cut = w.cut;
            return f;
        }
        const QFontMetrics fm(font);
        const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        f.lines = {elidedLine(fm, line, inner.width())};
        f.lineHeight = fm.height();
        f.cut = f.lines[0] != line;
        return f;
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeTextBoxPainter() { return std::make_unique<TextBoxPainter>(); }

}  // namespace quv::qt
