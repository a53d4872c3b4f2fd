// Labels: an opaque or transparent box, the caption wrapped at words within the box, in the
// label's font and alignment; a disabled label shows its caption greyed.
#include <QPainter>

#include "form/label.h"
#include "qt/elementpainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class LabelPainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Label&>(e);
        const QRect box = at.box;
        if (l.BackStyle() == 1) p.fillRect(box, ctx.color(l.BackColor()));
        if (l.BorderStyle() == 1) {
            p.setPen(QPen(ctx.color(form::sysWindowText), 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        if (l.Caption().empty()) return;
        int align = Qt::AlignTop | Qt::TextWordWrap;
        switch (l.Alignment()) {
        case 1: align |= Qt::AlignRight; break;
        case 2: align |= Qt::AlignHCenter; break;
        default: align |= Qt::AlignLeft; break;
        }
        p.setFont(ctx.font(QString::fromStdString(l.FontName()), l.FontSize(), l.FontBold()));
        p.setPen(l.isEffectivelyEnabled() ? ctx.color(l.ForeColor()) : ctx.color(form::systemColor(0x11)));
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        p.drawText(box, align, QString::fromStdString(l.Caption()));
        p.restore();
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeLabelPainter() { return std::make_unique<LabelPainter>(); }

}  // namespace quv::qt
