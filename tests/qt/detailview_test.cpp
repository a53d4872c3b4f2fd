// The detail views at every size and under the keyboard: the state view's grid shows its last
// row whole at every zoom the operator program may choose (640 x 480 included) and on a screen
// of twice the pixel density; whatever a Tab gives the focus to in a view shows that it has it.
#include <QPainter>
#include <cmath>

#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

class DetailViewTest : public CircuitTest {
protected:
    // The rows of a grid as the picture shows them: scanning down the value column just inside
    // its right end (clear of the text, which keeps a padding), the y of each grid line at the
    // foot of a row, in device pixels of img.
    static std::vector<int> rowFeet(const QImage& img, int x, int from, int to)
    {
        const QColor line(0xC0, 0xC0, 0xC0);
        std::vector<int> feet;
        for (int y = from; y <= to; ++y) {
            if (img.pixelColor(x, y) != line) continue;
            // A line of several device pixels counts once, at its last.
            if (!feet.empty() && feet.back() == y - 1) feet.back() = y;
            else feet.push_back(y);
        }
        return feet;
    }

    // The grid drawn at dpr device pixels per pixel.
    QImage render(qreal dpr)
    {
        settle();
        QImage img((QSizeF(widget.size()) * dpr).toSize(), QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::magenta);
        widget.render(&img);
        return img;
    }

    // The last row ends on the grid's edge and is as high as the others; the value column's
    // right line lies on the edge too. Lines are found in device pixels and judged in pixels:
    // at two device pixels per pixel a line may take either half of its pixel.
    void expectRowsWhole(const QImage& img, qreal dpr, const form::Grid& g)
    {
        const QRect box = widget.elementRect(g);
        const int edge = std::max(1, static_cast<int>(std::lround(widget.zoom())));
        const auto dev = [&](int v) { return static_cast<int>(std::lround(v * dpr)); };
        const auto pixel = [&](int d) { return static_cast<int>(d / dpr); };
        const int innerBottom = box.bottom() - edge;
        const int innerRight = box.right() - edge;
        const int x = dev(innerRight - 2);
        const std::vector<int> feet = rowFeet(img, x, dev(box.top()), dev(box.bottom() + 1) - 1);
        // The heading is a raised cell without a grid line: one foot per row below it.
        ASSERT_EQ(static_cast<int32_t>(feet.size()), g.Rows() - 1);
        EXPECT_EQ(pixel(feet.back()), innerBottom) << "the last row ends at the grid's edge";
        std::vector<int> heights;
        for (std::size_t i = 1; i < feet.size(); ++i) heights.push_back(feet[i] - feet[i - 1]);
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        EXPECT_LE(*high - *low, dev(1)) << "every row as high as the others";
        const int y = (feet[feet.size() - 2] + feet.back()) / 2;
        int right = dev(innerRight + 1) + dev(1) - 1;
        while (right > x && img.pixelColor(right, y) != QColor(0xC0, 0xC0, 0xC0)) --right;
        EXPECT_EQ(pixel(right), innerRight) << "the value column ends at the grid's edge";
    }
};

TEST_F(DetailViewTest, TheStateViewShowsItsLastRowWholeAtEveryZoomAndDensity)
{
    start(4);
    widget.ShowState();
    const form::Grid& g = form.grdGlobal;
    ASSERT_GT(g.Rows(), 10);
    ASSERT_EQ(g.lastTopRow(), g.FixedRows()) << "every row fits the grid: nothing to scroll";
    // The operator program fits the display to its window in steps of 1/64 from 1/4 on: at
    // 640 x 480 it chooses about 0.84, at twice the scale about 0.8. Every step up to 2.
    for (int step = 16; step <= 128; step += 2) {
        const double zoom = step / 64.0;
        widget.setZoom(zoom);
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", " + std::to_string(dpr) + " device pixels per pixel");
            expectRowsWhole(render(dpr), dpr, g);
        }
    }
}

// Tab in a view moves the model's focus along its tab order; wherever it goes, the picture of
// that widget differs from its picture without the focus.
TEST_F(DetailViewTest, TheFocusShowsInEveryViewWhereverTabTakesIt)
{
    start(4);
    struct Case {
        const char* view;
        void (qt::QuvDiagWidget::*open)();
    };
    const Case cases[] = {
        {"state view", &qt::QuvDiagWidget::ShowState},
        {"error view", &qt::QuvDiagWidget::ShowErr},
        {"configuration view", static_cast<void (qt::QuvDiagWidget::*)()>(&qt::QuvDiagWidget::ShowConf)},
    };
    for (const Case& c : cases) {
        (widget.*c.open)();
        for (int tabs = 0; tabs <= 3; ++tabs) {
            SCOPED_TRACE(std::string(c.view) + " after " + std::to_string(tabs) + " Tab");
            if (tabs > 0) key(Qt::Key_Tab);
            form::Element* focused = form.focused();
            ASSERT_NE(focused, nullptr);
            const QRect r = widget.elementRect(*focused);
            ASSERT_FALSE(r.isEmpty()) << focused->name() << " is in sight";
            const QImage with = grab().copy(r);
            form.clearFocus();
            const QImage without = grab().copy(r);
            EXPECT_NE(with, without) << focused->name();
            form.setFocus(*focused);
        }
        widget.CloseView();
    }
}

}  // namespace
}  // namespace quv::test
