#pragma once
// What every painter needs to turn the model's values into pixels: the scale (15 twips per pixel
// at zoom 1, times the zoom the host set), the palette that resolves system colours, the fonts,
// the focus and the renderer's own view state of the scrolling widgets.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QRectF>
#include <QStyle>
#include <QString>
#include <cstdint>
#include <vector>

#include "form/color.h"

namespace quv::form {
class Element;
}

namespace quv::qt {

class IconCache;
class ViewState;

class RenderContext {
public:
    static constexpr double twipsPerPixel = 15;

    RenderContext(double zoom, const QPalette& palette, QStyle* style, IconCache& icons, ViewState& views);

    double zoom() const noexcept { return zoom_; }
    // Pixels (device independent) per twip.
    double scale() const noexcept { return zoom_ / twipsPerPixel; }
    // A coordinate in twips to whole pixels; edges round independently, so that neighbours
    // meet without gaps or overlaps and every edge is crisp.
    int px(double twips) const noexcept;
    // A box in absolute twips to whole pixels.
    QRect pxRect(double left, double top, double width, double height) const noexcept;
    // A length given in pixels at zoom 1 (border widths, font heights) at the current zoom.
    int scaled(double pixels) const noexcept;

    // 0x00BBGGRR, or a system colour (0x80000000 | index) resolved to the palette.
    QColor color(form::Color c) const;
    const QPalette& palette() const noexcept { return palette_; }
    QStyle* style() const noexcept { return style_; }

    // A font of the model (name, size in points, bold) at the current zoom. The names are the
    // model's ("Arial"); substitutes are installed once (see installFontSubstitutes).
    QFont font(const QString& family, double pointSize, bool bold) const;
    // The font of the widgets that name none (grid, tree, text box, frame caption).
    QFont defaultFont() const { return font(QStringLiteral("Arial"), 8.25, false); }

    IconCache& icons() const noexcept { return icons_; }
    ViewState& views() const noexcept { return views_; }

    const form::Element* focused = nullptr;
    // Whether every state is shown by a glyph as well as by its colour (see glyphpainter.h).
    bool glyphs = false;
    // Whether the node tiles are drawn stale: the widget's stale look is on and the picture is
    // not live. The renderer sets stale while it paints a tile and its parts (tilepainter.h).
    bool staleTiles = false;
    bool stale = false;
    // The first-out nodes, ascending, whose tiles carry the first-out mark, and the state view's
    // line that names them (empty while none is drawn: no first-out, or another view is open);
    // firstoutpainter.h.
    const std::vector<int16_t>* firstOut = nullptr;
    QString firstOutLine;

private:
    double zoom_;
    QPalette palette_;
    QStyle* style_;
    IconCache& icons_;
    ViewState& views_;
};

// Maps the model's font names to installed metric-compatible fonts ("Arial" to Liberation
// Sans), once per process.
void installFontSubstitutes();

// The model's colour value as a QColor without system colours (red in the low byte).
QColor rgbColor(form::Color c);

}  // namespace quv::qt
