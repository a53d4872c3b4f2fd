// Text boxes: the platform's sunken edit frame with the text inside, wrapped at words when the
// box has several lines; greyed when disabled.
#include <QPainter>
#include <QStyleOptionFrame>

#include "form/textbox.h"
#include "qt/elementpainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class TextBoxPainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& t = static_cast<const form::TextBox&>(e);
        const bool enabled = t.isEffectivelyEnabled();
        // Filled here as well as through the palette's Base below, so the background does not
        // depend on whether the style's frame primitive fills its inside.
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
        // Leaving here is balanced: the painter's state is saved only further down, once there is
        // text to draw.
        if (t.Text().empty()) return;
        const int m = ctx.scaled(3);
        // The top margin is one pixel smaller than the others. With m = 3 a box of 100 by 20
        // leaves 94 by 15 for the text.
        const QRect inner = at.box.adjusted(m, m - 1, -m, -m);
        const int flags = Qt::AlignLeft | (t.MultiLine() ? (Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignVCenter | Qt::TextSingleLine));
        p.save();
        // Intersecting keeps the clip the caller has set; replacing it could let text show outside
        // the caller's area. The restore() below brings the old clip back.
        p.setClipRect(inner, Qt::IntersectClip);
        p.setFont(ctx.font(QString::fromStdString(t.FontName()), t.FontSize(), t.FontBold()));
        p.setPen(enabled ? ctx.color(t.ForeColor()) : ctx.color(form::systemColor(0x11)));
        // Line breaks of the text as the system writes them.
        p.drawText(inner, flags, QString::fromStdString(t.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        p.restore();
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeTextBoxPainter() { return std::make_unique<TextBoxPainter>(); }

}  // namespace quv::qt
