// Labels: an opaque or transparent box, the caption wrapped at words within the box, in the
// label's font and alignment; a disabled label shows its caption greyed. A caption that does
// not fit the box is elided where it stops, and its tooltip is the whole caption. With the
// glyphs on, an active lamp has a bar along its bottom, beneath its caption. Within a stale tile
// an opaque background takes the stale look (tilepainter.h); the caption stays as it is.
#include <QPainter>

#include "form/label.h"
#include "qt/elementpainter.h"
#include "qt/painters/glyphpainter.h"
#include "qt/painters/textfit.h"
#include "qt/painters/tilepainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class LabelPainter : public SelfContainedPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Label&>(e);
        const QRect box = at.box;
        if (l.BackStyle() == 1) fillBackground(p, box, ctx.color(l.BackColor()), ctx);
        if (ctx.glyphs && isActiveLamp(l)) paintActiveMarker(p, box, ctx);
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
        const QFont font = fontOf(l, ctx);
        p.setFont(font);
        p.setPen(l.isEffectivelyEnabled() ? ctx.color(l.ForeColor()) : ctx.color(form::systemColor(0x11)));
        const QString caption = QString::fromStdString(l.Caption());
        const PlacedText placed = placeText(font, caption, box.size(), align);
        if (placed.inside) {
            // Nothing of it reaches past the box: no clip to set.
            p.drawText(box, align, caption);
            return;
        }
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        const WrappedText& w = placed.wrapped;
        if (!w.cut) {
            p.drawText(box, align, caption);
        } else {
            const int h = (align & ~(Qt::AlignTop | Qt::TextWordWrap)) | Qt::AlignTop | Qt::TextSingleLine;
            for (int i = 0; i < w.lines.size(); ++i)
                p.drawText(QRect(box.left(), box.top() + i * w.lineHeight, box.width(), w.lineHeight), h, w.lines[i]);
        }
        p.restore();
    }

    QString toolTip(const form::Element& e, const QPoint&, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& l = static_cast<const form::Label&>(e);
        const QString caption = QString::fromStdString(l.Caption());
        if (caption.isEmpty() || !wrapInto(fontOf(l, ctx), caption, at.box.size()).cut) return {};
        return caption;
    }

private:
    static QFont fontOf(const form::Label& l, const RenderContext& ctx)
    {
        return ctx.font(QString::fromStdString(l.FontName()), l.FontSize(), l.FontBold());
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makeLabelPainter() { return std::make_unique<LabelPainter>(); }

}  // namespace quv::qt
