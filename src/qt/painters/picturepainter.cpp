// Pictures: the decoded image of the source at its own size (times the zoom), or stretched to
// the box. An empty or unreadable source draws nothing.
#include <QPainter>
#include <cmath>

#include "form/picture.h"
#include "qt/elementpainter.h"
#include "qt/iconcache.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class PicturePainter : public ElementPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& pic = static_cast<const form::Picture&>(e);
        if (pic.source().empty()) return;
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // The frame nearest the size drawn in device pixels: 48 px icons at zoom 1, finer
        // frames on a dense screen when the file has them.
        const QList<QImage>& frames = ctx.icons().frames(pic.source());
        if (frames.isEmpty()) return;
        const QSize own = frames.front().size();
        const QRect target = pic.Stretch() ? at.box
                                           : QRect(at.box.topLeft(), QSize(static_cast<int>(std::lround(own.width() * ctx.zoom())),
                                                                           static_cast<int>(std::lround(own.height() * ctx.zoom()))));
        const QImage img = ctx.icons().image(pic.source(), static_cast<int>(std::lround(target.width() * dpr)));
        if (img.isNull()) return;
        p.save();
        // Whole multiples of the picture's pixels (zoom 2, a dense screen) stay crisp; only
        // uneven scales are smoothed.
        const double sx = target.width() * dpr / img.width();
        const double sy = target.height() * dpr / img.height();
        const bool whole = sx >= 1 && sy >= 1 && sx == std::floor(sx) && sy == std::floor(sy);
        p.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
        p.drawImage(target, img);
        p.restore();
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makePicturePainter() { return std::make_unique<PicturePainter>(); }

}  // namespace quv::qt
