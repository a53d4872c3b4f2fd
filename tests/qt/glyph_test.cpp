// The state glyphs: off by default and then the picture exactly as without them; on, every
// tile's display state has its glyph clear of icon, labels and lamps, the marked tile its
// brackets, an active lamp its bar (also where every lamp shares the active colour) and each
// legend square the glyph of the tiles it describes; what is on screen follows state changes,
// including one that changes no colour.
#include <QPainter>
#include <cmath>

#include "diagnosis/nodestates.h"
#include "qt/elementpainter.h"
#include "qt/painters/glyphpainter.h"
#include "qt/widget_fixture.h"
#include "support/text.h"

namespace quv::test {
namespace {

class GlyphTest : public CircuitTest {
protected:
    qt::RenderContext context() const
    {
        static qt::IconCache noIcons;
        static qt::ViewState noViews;
        qt::RenderContext ctx(widget.zoom(), widget.palette(), widget.style(), noIcons, noViews);
        ctx.glyphs = true;
        return ctx;
    }
    // Where e lies as the renderer places it: its container's absolute origin in twips.
    qt::Placement placement(const form::Element& e) const
    {
        QPointF o;
        for (const form::Element* c = e.parent(); c && c->parent(); c = c->parent()) o += QPointF(c->Left(), c->Top());
        return {o, widget.elementRect(e)};
    }
    QRect glyphRect(const elements::QuvDiagNode& n) const { return qt::nodeGlyphRect(n, placement(n), context()); }

    // A point of a box by fractions of its width and height.
    static QPoint of(const QRect& r, double fx, double fy)
    {
        return QPoint(r.left() + static_cast<int>(std::lround((r.width() - 1) * fx)), r.top() + static_cast<int>(std::lround((r.height() - 1) * fy)));
    }
    // Near black and near white: strokes are antialiased, small ones never reach full black.
    static bool dark(const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) < 80; }
    static bool light(const QColor& c) { return std::min({c.red(), c.green(), c.blue()}) > 200; }
    // Dark within one pixel of p: the core of a stroke may fall beside it.
    static bool blackNear(const QImage& img, const QPoint& p)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark(img.pixelColor(p + QPoint(dx, dy)))) return true;
        return false;
    }
    // The pixels where each known glyph is black (fractions of its box); they tell the glyphs
    // apart, as a check mark, a triangle and a circle with a cross do.
    static std::vector<QPointF> blackAt(qt::Glyph g)
    {
        switch (g) {
        case qt::Glyph::Ready: return {{0.42, 0.76}, {0.75, 0.35}};               // the check's corner and long arm
        case qt::Glyph::NotReady: return {{0.5, 0.5}, {0.2, 0.9}, {0.8, 0.9}};   // the "!" and the base
        case qt::Glyph::Error: return {{0.5, 0.5}, {0.5, 0.1}, {0.1, 0.5}};      // the cross and the circle
        case qt::Glyph::Unknown: return {{0.1, 0.3}, {0.9, 0.7}, {0.3, 0.9}};    // the square's edges
        case qt::Glyph::None: break;
        }
        return {};
    }
    void expectGlyph(const QImage& img, const QRect& box, qt::Glyph g, const std::string& what)
    {
        const std::vector<QPointF> black = blackAt(g);
        ASSERT_FALSE(black.empty());
        for (const QPointF& f : black) EXPECT_TRUE(blackNear(img, of(box, f.x(), f.y()))) << what << " at " << f.x() << "," << f.y();
    }
    // A crop of the image, to compare what two pictures show in one place.
    static QImage crop(const QImage& img, const QRect& r) { return img.copy(r); }
};

TEST_F(GlyphTest, OffByDefaultAndThenThePictureIsUnchanged)
{
    widget.setGraphState(true);
    start(4, {3});
    EXPECT_FALSE(widget.glyphs());
    const QImage before = grab();
    widget.setGlyphs(true);
    const QImage on = grab();
    EXPECT_NE(on, before);
    widget.setGlyphs(false);
    EXPECT_EQ(grab(), before);
    EXPECT_EQ(onScreen(), before);
}

TEST_F(GlyphTest, TheToggleIsAPropertyThatTellsItsChange)
{
    std::vector<bool> told;
    QObject::connect(&widget, &qt::QuvDiagWidget::glyphsChanged, [&](bool on) { told.push_back(on); });
    EXPECT_TRUE(widget.setProperty("glyphs", true));
    widget.setGlyphs(true);  // unchanged: nothing told
    EXPECT_TRUE(widget.property("glyphs").toBool());
    widget.setGlyphs(false);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// Each display state has its glyph in the tile's corner; states without a colour of their own
// (not ready with a protocol entry, a failed evaluation) too.
TEST_F(GlyphTest, EveryDisplayStateHasItsGlyph)
{
    start(4);
    widget.setGlyphs(true);
    struct Case {
        int16_t state;
        qt::Glyph glyph;
    };
    const Case cases[] = {
        {kNodeReady, qt::Glyph::Ready},
        {kNodeNotReady, qt::Glyph::NotReady},
        {kNodeError, qt::Glyph::Error},
        {kNodeNotReadyWithProtocol, qt::Glyph::Error},
        {kNodeEvalFailed, qt::Glyph::Unknown},
    };
    elements::QuvDiagNode& n = node(2);
    std::vector<QImage> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        n.iIsError = c.state;
        const QImage img = grab();
        const QRect g = glyphRect(n);
        EXPECT_TRUE(widget.elementRect(n).contains(g));
        expectGlyph(img, g, c.glyph, "state " + std::to_string(c.state));
        if (c.glyph != qt::Glyph::Error || c.state == kNodeError) seen.push_back(crop(img, g));
    }
    // The four glyphs differ from one another.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

// The glyph reads on every state colour, covers neither icon nor labels nor lamps, in both
// layouts and at every zoom.
TEST_F(GlyphTest, TheGlyphLiesClearOfIconLabelsAndLamps)
{
    widget.setGraphState(true);
    start(7, {3});
    widget.setGlyphs(true);
    for (bool large : {false, true}) {
        if (large) widget.Zoom();
        for (double zoom : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::string(large ? "large" : "compact") + " at zoom " + std::to_string(zoom));
            widget.setZoom(zoom);
            const QImage img = grab();
            for (int16_t i = 1; i <= 7; ++i) {
                elements::QuvDiagNode& n = node(i);
                if (!n.isShown() || !widget.elementRect(n).contains(glyphRect(n))) continue;  // scrolled out of sight
                const QRect g = glyphRect(n);
                EXPECT_GE(g.width(), 7) << i;
                for (const form::Element* part : {static_cast<const form::Element*>(&n.icoViewIcon), static_cast<const form::Element*>(&n.Label1),
                                                  static_cast<const form::Element*>(&n.Label2), static_cast<const form::Element*>(&n.stateIndicator())})
                    EXPECT_FALSE(widget.elementRect(*part).intersects(g)) << i << " " << part->name();
                expectGlyph(img, g, qt::glyphOf(n.iIsError), "node " + std::to_string(i));
                // Black core with a white edge: there is white in the glyph on every colour.
                bool white = false;
                for (int y = g.top(); y <= g.bottom() && !white; ++y)
                    for (int x = g.left(); x <= g.right() && !white; ++x) white = light(img.pixelColor(x, y));
                EXPECT_TRUE(white) << i;
            }
        }
        widget.setZoom(1.0);
    }
}

TEST_F(GlyphTest, TheMarkedTileHasCornerBrackets)
{
    start(4);
    ASSERT_TRUE(node(1).bMarked());
    ASSERT_FALSE(node(2).bMarked());
    const QImage off = grab();
    widget.setGlyphs(true);
    const QImage on = grab();
    const qt::RenderContext ctx = context();
    const int in = 1 + ctx.scaled(2) / 2;
    for (int16_t i : {int16_t{1}, int16_t{2}}) {
        const QRect box = widget.elementRect(node(i));
        const int arm = qt::markBracketArm(box, ctx);
        // Halfway along each bracket's arms, at the four corners.
        const QPoint points[] = {
            {box.left() + in, box.top() + arm / 2 + in}, {box.right() - in, box.top() + arm / 2 + in},
            {box.right() - arm / 2 - in, box.bottom() - in}, {box.left() + arm / 2 + in, box.bottom() - in},
        };
        for (const QPoint& p : points) {
            EXPECT_EQ(blackNear(on, p), i == 1) << i << " at " << p.x() << "," << p.y();
            EXPECT_NE(off.pixelColor(p), QColor(Qt::black)) << i;
        }
    }
}

// An active lamp has a bar along its bottom, an inactive one none; the bar tells them apart
// also where the tile's colour is the active colour and every lamp looks alike.
TEST_F(GlyphTest, ActiveLampsHaveABar)
{
    widget.setGraphState(true);
    start(4, {3});
    widget.setGlyphs(true);
    elements::QuvDiagNode& n = node(3);
    // Its lamps ZS and EN: EN active (input 7), ZS not (inputs 1 and 4).
    auto states = std::make_shared<Collection<bool>>();
    for (int i = 1; i <= kInputStateCount; ++i) states->Add(i == 7);
    n.setNodeStates(states);
    n.RefreshNode(n.iNRColor);
    for (bool sameColour : {false, true}) {
        SCOPED_TRACE(sameColour ? "tile in the active colour" : "tile in its state colour");
        if (sameColour) n.RefreshNode(n.iErrColor());
        const QImage img = grab();
        int active = 0;
        int inactive = 0;
        for (form::Label& lamp : n.stateIndicator().lblVisState) {
            if (!lamp.isShown()) continue;
            const QRect r = widget.elementRect(lamp);
            const std::string key = toUpperAscii(lamp.Caption());
            const bool on = n.stateCollection().Exists(key) && n.stateCollection().Item(key);
            (on ? active : inactive) += 1;
            EXPECT_EQ(img.pixelColor(r.center().x(), r.bottom()) == QColor(Qt::black), on) << lamp.Caption();
            EXPECT_EQ(img.pixelColor(r.left() + 1, r.top() + 1), model(lamp.BackColor())) << lamp.Caption();
        }
        EXPECT_GT(active, 0);
        EXPECT_GT(inactive, 0);
    }
}

TEST_F(GlyphTest, TheLegendSquaresCarryTheTilesGlyphs)
{
    start(4);
    const QImage off = grab();
    widget.setGlyphs(true);
    const QImage on = grab();
    struct Case {
        const form::Shape* square;
        qt::Glyph glyph;
    };
    const Case cases[] = {
        {&form.shpNodeReady, qt::Glyph::Ready},
        {&form.shpNodeNotReady, qt::Glyph::NotReady},
        {&form.shpNodeErrror, qt::Glyph::Error},
    };
    const qt::RenderContext ctx = context();
    for (const Case& c : cases) {
        const QRect r = widget.elementRect(*c.square);
        const int side = std::min(r.width(), r.height());
        const QRect sq(r.center().x() + 1 - side / 2, r.center().y() + 1 - side / 2, side, side);
        const int inset = ctx.scaled(1);
        expectGlyph(on, sq.adjusted(inset, inset, -inset, -inset), c.glyph, c.square->name());
        EXPECT_EQ(off.pixelColor(sq.center()), model(c.square->BackColor())) << c.square->name();
    }
    // The marked node's square has the brackets: black at its corners, inside its border.
    const QRect m = widget.elementRect(form.shpMarkedNode);
    const int side = std::min(m.width(), m.height());
    const QRect sq(m.center().x() + 1 - side / 2, m.center().y() + 1 - side / 2, side, side);
    const int in = 1 + ctx.scaled(2) / 2;
    EXPECT_TRUE(blackNear(on, QPoint(sq.left() + in, sq.top() + in + 2)));
    EXPECT_TRUE(blackNear(on, QPoint(sq.right() - in, sq.bottom() - in - 2)));
    EXPECT_NE(on.copy(sq), off.copy(sq));
}

// What is on screen follows the glyphs: a new colour repaints the whole tile (the glyph reaches
// into its frame), and a display state without a colour of its own is repainted after the poll.
TEST_F(GlyphTest, WhatIsOnScreenFollowsTheGlyphs)
{
    widget.setGraphState(true);
    start(6, {4});
    widget.setGlyphs(true);
    EXPECT_EQ(onScreen(), grab());
    elements::QuvDiagNode& n = node(2);
    n.iIsError = kNodeError;
    n.RefreshNode(n.iErrColor());
    settle();
    QImage screen = onScreen();
    EXPECT_EQ(screen, grab());
    expectGlyph(screen, glyphRect(n), qt::Glyph::Error, "after the new colour");
    // No form change at all: the poll's tick finds the new state.
    n.iIsError = kNodeEvalFailed;
    tick();
    screen = onScreen();
    EXPECT_EQ(screen, grab());
    expectGlyph(screen, glyphRect(n), qt::Glyph::Unknown, "after the tick");
    // Moving the mark moves the brackets.
    key(Qt::Key_Right);
    EXPECT_EQ(onScreen(), grab());
    widget.Zoom();
    EXPECT_EQ(onScreen(), grab());
}

}  // namespace
}  // namespace quv::test
