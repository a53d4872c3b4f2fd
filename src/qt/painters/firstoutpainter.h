#pragma once
// The first-out (history/firstout.h) as it is drawn: a mark on each first-out tile and, while
// the state view is open, a line that names the first-out nodes. Both are drawing only, from
// the widget's first-out (RenderContext::firstOut, firstOutLine): no value of the form changes,
// so the form's dump and every view's values stay as they are.
//
// - The mark: a black square with a white rim and a white "1" in the tile's top-right corner
//   (the state glyph takes the top-left one), 16 pixels at zoom 1, a third of the tile's width
//   at most, drawn over what lies there (at most a corner of the icon on a small tile). Its
//   shape and figure tell it, not a colour: it reads on every state colour, in both layouts,
//   and it is drawn over the stale look as sharp as on a live tile. It lies inside the tile,
//   apart from the mark ring round the marked tile.
// - The line: in the state view's panel below the marked node's robot and number, where the
//   view has nothing of its own (left 150, top 3700 twips, 3800 wide): the same mark, then the
//   text, in the font of the robot's name.
#include <QRect>

class QPainter;

namespace quv::form {
class Element;
}

namespace quv::qt {

class RenderContext;
struct Placement;

// Whether e is a tile whose node is first-out.
bool isFirstOutTile(const form::Element& e, const RenderContext& ctx);
// Where the mark of the tile whose box is tileBox lies (widget pixels).
QRect firstOutMarkRect(const QRect& tileBox, const RenderContext& ctx);
// The mark drawn into the square box.
void paintFirstOutMark(QPainter& p, const QRect& box, const RenderContext& ctx);

// Whether e is the panel of the detail views, on which the line is drawn in the state view.
bool isFirstOutLinePanel(const form::Element& e);
// Where the line lies on the panel placed at `at` (widget pixels).
QRect firstOutLineRect(const form::Element& panel, const Placement& at, const RenderContext& ctx);
// The line, when the context has one.
void paintFirstOutLine(QPainter& p, const form::Element& panel, const Placement& at, const RenderContext& ctx);

// What is drawn over e once e and its contents are painted: the mark of a first-out tile, the
// line on the detail panel.
void paintFirstOutOver(QPainter& p, const form::Element& e, const Placement& at, const RenderContext& ctx);



}  // namespace quv::qt
