// Pictures: the decoded image of the source at its own size (times the zoom), or stretched to
// the box. An empty or unreadable source draws nothing.
#include <QPainter>
#include <cmath>
#include <optional>

#include "form/picture.h"
#include "qt/elementpainter.h"
#include "qt/iconcache.h"
#include "qt/rendercontext.h"

namespace quv::qt {

namespace {

class PicturePainter : public SelfContainedPainter {
public:
    void paint(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const std::optional<Drawing> d = drawingOf(static_cast<const form::Picture&>(e), p, at, ctx);
        if (!d) return;
        // Whole multiples of the picture's pixels (zoom 2, a dense screen) stay crisp; only
        // uneven scales are smoothed.
        const double sx = d->target.width() * d->dpr / d->image->width();
        const double sy = d->target.height() * d->dpr / d->image->height();
        const bool whole = sx >= 1 && sy >= 1 && sx == std::floor(sx) && sy == std::floor(sy);
        const bool wasSmooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
        if (wasSmooth == whole) p.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
        p.drawImage(d->target, *d->image);
        if (wasSmooth == whole) p.setRenderHint(QPainter::SmoothPixmapTransform, wasSmooth);
    }

    // An image drawn pixel for pixel is cut to what is in sight by drawing that part of it.
    bool paintCut(QPainter& p, const form::Element& e, const Placement& at, const QRect& visible, const RenderContext& ctx) const override
    {
        const std::optional<Drawing> d = drawingOf(static_cast<const form::Picture&>(e), p, at, ctx);
        if (!d) return true;
        if (d->dpr != 1 || d->image->size() != d->target.size()) return false;
        const QRect shown = d->target & visible;
        if (!shown.isEmpty()) p.drawImage(shown.topLeft(), *d->image, shown.translated(-d->target.topLeft()));
        return true;
    }

    // An image drawn at its own size may reach past the box.
    QRect extent(const form::Element& e, const Placement& at, const RenderContext& ctx) const override
    {
        const auto& pic = static_cast<const form::Picture&>(e);
        const QList<QImage>* frames = framesOf(pic, ctx);
        return frames ? at.box | targetOf(pic, *frames, at, ctx) : at.box;
    }

private:
    // What is drawn: the image, where, at how many device pixels per pixel.
    struct Drawing {
        const QImage* image;
        QRect target;
        double dpr;
    };

    // Nothing for an empty or unreadable source. Of the images of the source, the one nearest
    // the size drawn in device pixels: 48 px icons at zoom 1, finer ones on a dense screen when
    // the file has them.
    static std::optional<Drawing> drawingOf(const form::Picture& pic, QPainter& p, const Placement& at, const RenderContext& ctx)
    {
        const QList<QImage>* frames = framesOf(pic, ctx);
        if (!frames) return std::nullopt;
        const QRect target = targetOf(pic, *frames, at, ctx);
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        return Drawing{IconCache::nearest(*frames, static_cast<int>(std::lround(target.width() * dpr))), target, dpr};
    }

    // The decoded images of the picture's source; nullptr when it has none.
    static const QList<QImage>* framesOf(const form::Picture& pic, const RenderContext& ctx)
    {
        if (pic.source().empty()) return nullptr;
        const QList<QImage>& frames = ctx.icons().frames(pic.source());
        return frames.isEmpty() ? nullptr : &frames;
    }

    // Where the image is drawn: the box when stretched, else the first image's size times the
    // zoom from the box's corner.
    static QRect targetOf(const form::Picture& pic, const QList<QImage>& frames, const Placement& at, const RenderContext& ctx)
    {
        if (pic.Stretch()) return at.box;
        const QSize own = frames.front().size();
        return QRect(at.box.topLeft(), QSize(static_cast<int>(std::lround(own.width() * ctx.zoom())),
                                             static_cast<int>(std::lround(own.height() * ctx.zoom()))));
    }
};

}  // namespace

std::unique_ptr<ElementPainter> makePicturePainter() { return std::make_unique<PicturePainter>(); }

}  // namespace quv::qt
