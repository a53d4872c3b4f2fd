// Containers: the control and node elements (a thin single border), picture boxes (a sunken
// border), frames (an etched outline with the caption set into its top edge). Within a stale
// tile the background takes the stale look (tilepainter.h).
#include <QPainter>
#include <qdrawutil.h>

#include "form/panel.h"
#include "qt/elementpainter.h"
#include "qt/painters/tilepainter.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class PanelPainter : public ElementPainter {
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

private:
    static void frame(QPainter& p, const form::Panel& panel, const QRect& box, const RenderContext& ctx)
    {
        const QFont f = ctx.defaultFont();
        const QFontMetrics fm(f);
        const int top = box.top() + fm.height() / 2;
        const QRect outline(box.left(), top, box.width(), box.bottom() - top + 1);
        qDrawShadeRect(&p, outline, ctx.palette(), true, 1, 0);
        if (panel.Caption().empty()) return;
        const QString text = QString::fromStdString(panel.Caption());
        const int x = box.left() + ctx.scaled(8);
        const QRect textBox(x, box.top(), fm.horizontalAdvance(text) + ctx.scaled(4), fm.height());
        p.fillRect(textBox, ctx.color(panel.BackColor()));
        p.setFont(f);
        p.setPen(panel.isEffectivelyEnabled() ? ctx.color(panel.ForeColor()) : ctx.color(form::systemColor(0x11)));
        p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makePanelPainter() { return std::make_unique<PanelPainter>(); }

}  // namespace quv::qt
