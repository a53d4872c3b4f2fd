// Containers: the control and node elements (a thin single border), picture boxes (a sunken
// border), frames (an etched outline with the caption set into its top edge, elided where it
// would pass the edge's end, its tooltip then the whole caption). Within a stale
// tile the background takes the stale look (tilepainter.h).
#include <QPainter>
#include <qdrawutil.h>

#include "form/panel.h"
#include "qt/elementpainter.h"
#include "qt/painters/textfit.h"
#include "qt/painters/tilepainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class PanelPainter : public SelfContainedPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& panel = static_cast<const form::Panel&>(e);
        const QRect box = at.box;
        fillBackground(p, box, ctx.color(panel.BackColor()), ctx);
        switch (panel.panelKind()) {
        case form::PanelKind::Frame: frame(p, panel, box, ctx); break;
        case form::PanelKind::PictureBox:
            if (panel.BorderStyle() == 1) qDrawWinPanel(&p, box, ctx.palette(), true);
            break;
        case form::PanelKind::UserControl:
            if (panel.BorderStyle() == 1) {
                p.setPen(QPen(ctx.color(form::sysWindowText), 0));
                p.setBrush(Qt::NoBrush);
                p.drawRect(box.adjusted(0, 0, -1, -1));
            }
            break;
        }
    }

    // A frame's caption may reach below a frame lower than its font.
    QRect extent(const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& panel = static_cast<const form::Panel&>(e);
        if (panel.panelKind() != form::PanelKind::Frame || panel.Caption().empty()) return at.box;
        return at.box | captionOf(panel, at.box, ctx).box;
    }

    QString toolTip(const form::Element& e, const QPoint& pos, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& panel = static_cast<const form::Panel&>(e);
        if (panel.panelKind() != form::PanelKind::Frame || panel.Caption().empty()) return {};
        const Caption c = captionOf(panel, at.box, ctx);
        if (!c.elided || !c.box.contains(pos)) return {};
        return QString::fromStdString(panel.Caption());
    }

private:
    // A frame's caption as it is drawn into the top edge: elided where it would pass the edge's
    // far end.
    struct Caption {
        QString text;
        QRect box;
        bool elided = false;
    };
    static Caption captionOf(const form::Panel& panel, const QRect& box, const RenderContext& ctx)
    {
        const QFontMetrics fm(ctx.defaultFont());
        const QString whole = QString::fromStdString(panel.Caption());
        const int x = box.left() + ctx.scaled(8);
        const int pad = ctx.scaled(4);
        const int room = box.right() + 1 - ctx.scaled(8) - x - pad;
        Caption c;
        c.text = elidedLine(fm, whole, room);
        c.elided = c.text != whole;
        c.box = QRect(x, box.top(), fm.horizontalAdvance(c.text) + pad, fm.height());
        return c;
    }

    static void frame(QPainter& p, const form::Panel& panel, const QRect& box, const RenderContext& ctx)
    {
        const QFont f = ctx.defaultFont();
        const QFontMetrics fm(f);
        const int top = box.top() + fm.height() / 2;
        const QRect outline(box.left(), top, box.width(), box.bottom() - top + 1);
        qDrawShadeRect(&p, outline, ctx.palette(), true, 1, 0);
        if (panel.Caption().empty()) return;
        const Caption c = captionOf(panel, box, ctx);
        p.fillRect(c.box, ctx.color(panel.BackColor()));
        p.setFont(f);
        p.setPen(panel.isEffectivelyEnabled() ? ctx.color(panel.ForeColor()) : ctx.color(form::systemColor(0x11)));
        p.drawText(c.box, Qt::AlignCenter | Qt::TextSingleLine, c.text);
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makePanelPainter() { return std::make_unique<PanelPainter>(); }

}  // namespace quv::qt
