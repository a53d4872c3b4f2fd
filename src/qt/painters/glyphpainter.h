#pragma once
// Glyphs that tell the states apart by shape as well as by colour, for operators who cannot
// tell red from green: drawn over a node tile (its display state in the tile's top-left corner,
// corner brackets round the marked tile), over an active lamp (a bar along its bottom) and over the
// legend squares (the glyph of the tiles each describes). Every glyph is black with a white
// outline, so it reads on every state colour. Only drawn when the widget's glyphs are on; what
// they show follows from the model's own state alone.
#include <QRect>
#include <QRectF>
#include <cstdint>

class QPainter;

namespace quv::elements {
class QuvDiagNode;
}
namespace quv::form {
class Element;
class Label;
}

namespace quv::qt {

class RenderContext;
struct Placement;

enum class Glyph : int {
    None = 0,
    Ready = 1,     // a check mark
    NotReady = 2,  // "!" in a triangle
    Error = 3,     // a cross in a circle
    Unknown = 4,   // "?" in a square: the evaluation of the node failed
};

// The glyph of a display state (a node's iIsError). Not ready with a protocol entry naming the
// node carries the error bit: its glyph is the error's.
Glyph glyphOf(int16_t displayState);

// Draws g into the square box.
void paintGlyph(QPainter& p, Glyph g, const QRectF& box, const RenderContext& ctx);
// Corner brackets inside box: the shape that tells the marked tile apart.
void paintMarkBrackets(QPainter& p, const QRectF& box, const RenderContext& ctx);
// The marker of a lamp whose state is active: a black bar along the bottom of its box.
void paintActiveMarker(QPainter& p, const QRect& box, const RenderContext& ctx);
// Whether lamp is a lamp of a tile's indicator whose state is active: the truth value the tile
// last handed to the indicator under the lamp's upper-cased caption (what lit it in the active
// colour; the colour alone does not tell, as an erroneous tile's lamps all share it).
bool isActiveLamp(const form::Label& lamp);

// Where the glyph of node lies (widget pixels; at is the node's placement): a square at the
// tile's top-left corner, as large as it can be up to 16 pixels at zoom 1 without reaching the
// icon, the labels or the lamps that are shown.
QRect nodeGlyphRect(const elements::QuvDiagNode& node, const Placement& at, const RenderContext& ctx);
// The length of a mark bracket's arm in a tile of the given box.
int markBracketArm(const QRect& box, const RenderContext& ctx);

// The glyphs that go over e once e and its contents are painted (a tile, a legend square);
// nothing for other elements.
void paintGlyphsOver(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx);

}  // namespace quv::qt
