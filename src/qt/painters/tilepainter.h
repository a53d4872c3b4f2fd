#pragma once
// The looks of a node tile beyond its parts' own: the stale look while the picture is not live,
// and the mark round the marked tile. Both are drawing only: they follow from the model's state
// and the widget's liveness, and change no value of the form.
//
// - Stale: while the renderer paints a tile and its parts (RenderContext::stale), every fill
//   (the frame, the panel, the labels' and lamps' backgrounds) takes its colour under a grey
//   wash and is hatched with rising diagonals, as the plant view marks a cell it cannot trust.
//   No fill keeps a live state colour, while its hue still shows which state it was (red turns
//   a dull rose, yellow an olive, green a sage); captions, icon and borders stay as they are, so
//   the tile stays readable. The hatch is anchored at the widget's origin: the parts hatch as
//   one surface.
// - Mark: a focus ring round the outside of the marked tile, white along its edge and black
//   outside that, on the canvas between the tiles. White parts it from a dark frame, black from
//   the white canvas; it covers nothing of the tile (panel, frame colour, lamps, the lines where
//   they meet the frame) and depends on no colour of the tile, so the marked tile is told apart
//   in every state, also when every tile shares one colour (a circuit in error) and under the
//   stale look. The legend square of the marked node carries the same two rings inside its
//   border (there is no room round it).
#include <QColor>
#include <QRect>

class QPainter;

namespace quv::form {
class Element;
}

namespace quv::qt {

class RenderContext;
struct Placement;

// Whether e is a node tile (a node element of the control).
bool isTile(const form::Element& e);

// The width of each of the mark's two rings.
int markRingWidth(const RenderContext& ctx);
// How far the mark reaches out of e's box: both rings for a marked tile, else 0.
int markOverhang(const form::Element& e, const RenderContext& ctx);
// The mark's rings round the outside of box.
void paintMarkAround(QPainter& p, const QRect& box, const RenderContext& ctx);

// Whether e is the legend square of the marked node, and its rings inside its border.
bool isMarkedLegend(const form::Element& e);
void paintLegendMark(QPainter& p, const form::Element& square, const Placement& at, const RenderContext& ctx);

// The colour a fill of a stale tile takes for the live colour c.
QColor staleColour(const QColor& c);
// The stale hatch over r, within the painter's clip.
void hatchStale(QPainter& p, const QRect& r, const RenderContext& ctx);
// A background fill: c, or under the stale look its stale colour, hatched.
void fillBackground(QPainter& p, const QRect& r, const QColor& c, const RenderContext& ctx);

}  // namespace quv::qt
