// The first-out as the widget draws it: the mark on the tile of the node that dropped first
// (black with a white rim and a white figure), on nothing before a drop, on every tile of one
// read, in both layouts and at every zoom, as sharp under the stale look; the state view's line;
// gone once acknowledged; the picture on screen follows it; the form never changes with it.
#include <QSignalSpy>

#include "control/viewtype.h"
#include "form/dump.h"
#include "qt/elementpainter.h"
#include "qt/painters/firstoutpainter.h"
#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

class FirstOutTest : public CircuitTest {
protected:
    qt::RenderContext context()
    {
        return qt::RenderContext(widget.zoom(), widget.palette(), widget.style(), noIcons_, noViews_);
    }
    QRect markOf(int16_t n) { return qt::firstOutMarkRect(widget.elementRect(node(n)), context()); }
    // The detail panel lies in the control itself, whose origin is the widget's.
    QRect lineOf() { return qt::firstOutLineRect(form.Picture2, qt::Placement{QPointF(), widget.elementRect(form.Picture2)}, context()); }

    // Whether the mark is drawn in box: a white rim round black that holds the white figure,
    // nothing but greys (the figure's edge is smoothed).
    static bool markIn(const QImage& img, const QRect& box)
    {
        if (box.isEmpty()) return false;
        for (const QPoint p : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            if (img.pixelColor(p) != Qt::white) return false;
        const int rim = std::max(1, box.width() / 10);
        const QRect inside = box.adjusted(rim, rim, -rim, -rim);
        int black = 0, light = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() != c.green() || c.green() != c.blue()) return false;
                if (c == Qt::black) ++black;
                else if (c.lightness() > 200) ++light;
            }
        return 2 * black > inside.width() * inside.height() && light > 0;
    }
    // The nodes whose tile carries the mark.
    std::vector<int> marked(const QImage& img)
    {
        std::vector<int> r;
        for (int16_t i = 1; i <= form.QuvDiagNode.UBound(); ++i)
            if (markIn(img, markOf(i))) r.push_back(i);
        return r;
    }

private:
    qt::IconCache noIcons_;
    qt::ViewState noViews_;
};

TEST_F(FirstOutTest, TheTileThatDroppedFirstIsMarkedInBothLayoutsUntilAcknowledged)
{
    QSignalSpy told(&widget, &qt::QuvDiagWidget::firstOutChanged);
    start(6, {5});  // node 5 not ready at the start: the baseline
    EXPECT_TRUE(marked(grab()).empty());
    simulationFile(6, {5, 3});
    tick();
    EXPECT_EQ(widget.firstOut(), QList<int>{3});
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.takeFirst().at(0).value<QList<int>>(), QList<int>{3});
    simulationFile(6, {5, 3, 2});
    tick();
    EXPECT_EQ(widget.firstOut(), QList<int>{3}) << "a later drop adds nothing";
    EXPECT_EQ(told.count(), 0);

    for (bool large : {true, false}) {
        if (large) widget.Zoom();
        else widget.UnZoom();
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(large ? "large" : "compact") + " at zoom " + std::to_string(zoom));
            widget.setZoom(zoom);
            const QImage img = grab();
            EXPECT_EQ(marked(img), std::vector<int>{3});
            EXPECT_EQ(onScreen(), img);
        }
    }

    // The mark is drawn only: acknowledged, the form is the same.
    const std::string withMark = form::dumpForm(form);
    widget.acknowledgeFirstOut();
    EXPECT_TRUE(widget.firstOut().isEmpty());
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.takeFirst().at(0).value<QList<int>>().isEmpty());
    EXPECT_EQ(form::dumpForm(form), withMark);
    const QImage img = grab();
    EXPECT_TRUE(marked(img).empty());
    EXPECT_EQ(onScreen(), img) << "the tile was repainted when its mark went";

    // Still not ready after the acknowledge: only a new drop counts.
    simulationFile(6, {5, 3, 2, 6});
    tick();
    EXPECT_EQ(marked(grab()), std::vector<int>{6});
}

TEST_F(FirstOutTest, TilesThatDropInOneReadAreMarkedTogetherAndAllReadyClearsThem)
{
    start(6);
    simulationFile(6, {2, 4});
    tick();
    EXPECT_EQ(widget.firstOut(), (QList<int>{2, 4}));
    EXPECT_EQ(marked(grab()), (std::vector<int>{2, 4}));
    simulationFile(6);
    tick();
    EXPECT_TRUE(widget.firstOut().isEmpty());
    const QImage img = grab();
    EXPECT_TRUE(marked(img).empty());
    EXPECT_EQ(onScreen(), img);
}

// The stale look greys the tile, not its mark.
TEST_F(FirstOutTest, TheMarkStaysSharpUnderTheStaleLook)
{
    start(4);
    simulationFile(4, {2});
    tick();
    const QRect mark = markOf(2);
    const QImage live = grab();
    ASSERT_TRUE(markIn(live, mark));
    Image protocol = notReadyAt({2});
    protocol.protocolCode = 5;
    simulationFile(4, protocol);
    tick();
    ASSERT_FALSE(widget.isLive());
    const QImage stale = grab();
    EXPECT_NE(stale.copy(widget.elementRect(node(2))), live.copy(widget.elementRect(node(2)))) << "the tile looks stale";
    EXPECT_EQ(stale.copy(mark), live.copy(mark));
}

// The state view names the first-out on its panel; another view does not, nor the state view
// once acknowledged.
TEST_F(FirstOutTest, TheStateViewHasALineThatNamesIt)
{
    // As a host does: back to the circuit view from a detail view.
    QObject::connect(&widget, QOverload<qint16&>::of(&qt::QuvDiagWidget::CloseView), [this](qint16& viewType) {
        if (viewType < control::kStartupBase) widget.display().setiViewType(control::kViewCircuit);
    });
    start(4);
    widget.ShowState();
    QRect line = lineOf();
    const QImage before = grab();
    simulationFile(4, {3});
    tick();
    EXPECT_TRUE(widget.firstOut().isEmpty()) << "the tiles are not refreshed under a detail view";
    widget.CloseView();
    ASSERT_EQ(widget.firstOut(), QList<int>{3}) << "the read of the return turned the tile";
    widget.ShowState();
    line = lineOf();
    const QImage withLine = grab();
    const QRect lineMark(line.topLeft(), QSize(line.height(), line.height()));
    EXPECT_TRUE(markIn(withLine, lineMark));
    EXPECT_NE(withLine.copy(line), before.copy(line)) << "the line's text";
    EXPECT_EQ(onScreen(), withLine);

    widget.CloseView();
    widget.ShowErr();
    EXPECT_FALSE(markIn(grab(), lineMark)) << "the error view has no such line";
    widget.CloseView();
    widget.ShowState();
    EXPECT_TRUE(markIn(grab(), lineMark));
    widget.acknowledgeFirstOut();
    const QImage acknowledged = grab();
    EXPECT_EQ(acknowledged.copy(line), before.copy(line));
    EXPECT_EQ(onScreen(), acknowledged) << "the line was repainted when it went";
}

}  // namespace
}  // namespace quv::test
