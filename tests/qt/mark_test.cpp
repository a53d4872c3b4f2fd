// The marked tile is told apart by shape in every state: a ring round it, white along its edge
// and black outside that, on a red, a yellow and a green tile, in both layouts, at zoom 1 and 2,
// also while the picture is stale; the legend square of the marked node carries it too; the
// picture on screen follows the ring where it comes and goes.
#include "qt/painters/tilepainter.h"
#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

class MarkTest : public CircuitTest {
protected:
    // The pixels of the ring of width w at distance d (1 = just outside) round box, on the
    // canvas and beside the two strips that lie above the tiles.
    std::vector<QPoint> ring(const QRect& box, int d, int w) const
    {
        const QRect canvas = widget.elementRect(form.picture1);
        const QRect strips[] = {widget.elementRect(form.picRobot), widget.elementRect(form.picNodeNr)};
        const auto within = [&](const QPoint& p) {
            return canvas.contains(p) && std::none_of(std::begin(strips), std::end(strips), [&](const QRect& r) { return r.contains(p); });
        };
        std::vector<QPoint> points;
        for (int k = d; k < d + w; ++k) {
            const QRect r = box.adjusted(-k, -k, k, k);
            for (int x = r.left(); x <= r.right(); ++x)
                for (const QPoint p : {QPoint(x, r.top()), QPoint(x, r.bottom())})
                    if (within(p)) points.push_back(p);
            for (int y = r.top() + 1; y < r.bottom(); ++y)
                for (const QPoint p : {QPoint(r.left(), y), QPoint(r.right(), y)})
                    if (within(p)) points.push_back(p);
        }
        return points;
    }
    // The width of one ring of the mark at the widget's zoom.
    int ringWidth() const
    {
        qt::IconCache noIcons;
        qt::ViewState noViews;
        return qt::markRingWidth(qt::RenderContext(widget.zoom(), widget.palette(), widget.style(), noIcons, noViews));
    }
    static int countOf(const QImage& img, const std::vector<QPoint>& points, const QColor& c)
    {
        return static_cast<int>(std::count_if(points.begin(), points.end(), [&](const QPoint& p) { return img.pixelColor(p) == c; }));
    }
    void markNode(int16_t n)
    {
        for (int i = 0; i < 40 && widget.display().circuit()->iMarkedNode != n; ++i) widget.SetNext();
        ASSERT_EQ(widget.display().circuit()->iMarkedNode, n);
        settle();
    }
    // Node 2 in error (red), node 3 not ready (yellow), node 1 ready (green while marked).
    static Image threeStates()
    {
        Image image = notReadyAt({3});
        image.channelError = {2};
        return image;
    }
};

TEST_F(MarkTest, ARingRoundTheMarkedTileOnEveryStateColourInBothLayoutsAtEveryZoom)
{
    start(4, threeStates());
    ASSERT_EQ(node(2).iIsError, 2);
    ASSERT_EQ(node(3).iIsError, 1);
    ASSERT_EQ(node(1).iIsError, 0);
    struct Case {
        int16_t node;
        const char* state;
    };
    const Case cases[] = {{2, "red"}, {3, "yellow"}, {1, "green"}};
    for (bool large : {true, false}) {
        if (!large) widget.UnZoom();
        for (double zoom : {1.0, 2.0}) {
            widget.setZoom(zoom);
            const int w = ringWidth();
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(large ? "large" : "compact") + " at zoom " + std::to_string(zoom) + ", " + c.state + " tile");
                markNode(c.node);
                const QImage marked = grab();
                EXPECT_EQ(onScreen(), marked) << "the ring is repainted where it comes";
                const QRect box = widget.elementRect(node(c.node));
                ASSERT_FALSE(box.isEmpty());
                const std::vector<QPoint> inner = ring(box, 1, w);
                const std::vector<QPoint> outer = ring(box, 1 + w, w);
                ASSERT_FALSE(outer.empty());
                markNode(c.node == 1 ? 2 : 1);
                const QImage unmarked = grab();
                EXPECT_EQ(onScreen(), unmarked) << "and where it goes";
                // Marked: white along the outline, black outside it, all round.
                EXPECT_EQ(countOf(marked, inner, Qt::white), static_cast<int>(inner.size()));
                EXPECT_EQ(countOf(marked, outer, Qt::black), static_cast<int>(outer.size()));
                // Unmarked: the canvas shows there, with the lines that meet the tile.
                EXPECT_LT(2 * countOf(unmarked, outer, Qt::black), static_cast<int>(outer.size()));
            }
        }
        widget.setZoom(1.0);
    }
}

TEST_F(MarkTest, TheRingStaysOnAStalePictureAndOnTheLegend)
{
    Image image = threeStates();
    start(4, image);
    markNode(2);
    image.protocolCode = 5;
    simulationFile(4, image);
    tick();
    ASSERT_FALSE(widget.isLive());
    const QImage img = grab();
    const int w = ringWidth();
    const QRect box = widget.elementRect(node(2));
    const std::vector<QPoint> inner = ring(box, 1, w);
    const std::vector<QPoint> outer = ring(box, 1 + w, w);
    EXPECT_EQ(countOf(img, inner, Qt::white), static_cast<int>(inner.size()));
    EXPECT_EQ(countOf(img, outer, Qt::black), static_cast<int>(outer.size()));

    // The legend square of the marked node: white and black inside its border, its colour in
    // the middle; the other squares have no ring.
    const QRect sq = widget.elementRect(form.shpMarkedNode);
    const int side = std::min(sq.width(), sq.height());
    const QRect square(sq.center().x() + 1 - side / 2, sq.center().y() + 1 - side / 2, side, side);
    const QRect inside = square.adjusted(1, 1, -1, -1);
    EXPECT_EQ(img.pixelColor(inside.left(), inside.center().y()), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(inside.left() + w, inside.center().y()), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(square.center()), model(form.shpMarkedNode.BackColor()));
    const QRect ready = widget.elementRect(form.shpNodeReady);
    EXPECT_NE(img.pixelColor(ready.left() + ready.width() / 2 - side / 2 + 1, ready.center().y()), QColor(Qt::white));
}

}  // namespace
}  // namespace quv::test
