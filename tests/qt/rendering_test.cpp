// What the widget draws, probed pixel by pixel at the elements' places: the legend strip, the
// canvas, node elements, lines, lamps, icons, hidden elements, system colours and the zoom.
#include <QPalette>

#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

using RenderingTest = WidgetTest;

constexpr form::Color white = 0xFFFFFF;
constexpr form::Color grey = 0xC0C0C0;
constexpr form::Color cyan = 0xFFFF00;
constexpr form::Color green = 0x00FF00;
constexpr form::Color blue = 0xFF0000;
constexpr form::Color red = 0x0000FF;

elements::QuvDiagNode& placeNode(control::DisplayForm& f, int16_t i, double left, double top)
{
    elements::QuvDiagNode& n = f.QuvDiagNode.Load(i);
    n.setLeft(left);
    n.setTop(top);
    n.setiSize(1);
    n.setSLABEL1("Node " + std::to_string(i));
    n.setSLABEL2("EStop");
    n.setbMarked(false);
    n.setVisible(true);
    return n;
}

TEST_F(RenderingTest, LegendStripShowsTheGreyBarAndTheColouredSquares)
{
    const QImage img = grab();
    // Picture3 to the right of its frame, and the frame itself, are grey.
    EXPECT_EQ(pixel(img, 7760, 5600), model(grey));
    EXPECT_EQ(pixel(img, 1950, 5700), model(grey));
    struct Case {
        const form::Shape* square;
        form::Color colour;
    };
    for (const Case& c : {Case{&form.shpMarkedNode, green}, Case{&form.shpNodeNotReady, 0x00FFFF}, Case{&form.shpNodeErrror, red},
                          Case{&form.shpNodeReady, cyan}}) {
        SCOPED_TRACE(c.square->name());
        EXPECT_EQ(img.pixelColor(centre(*c.square)), model(c.colour));
    }
    // A colour the layout gives a square shows after the next turn of the event loop.
    form.shpMarkedNode.setBackColor(blue);
    EXPECT_EQ(grab().pixelColor(centre(form.shpMarkedNode)), model(blue));
}

TEST_F(RenderingTest, CanvasIsWhiteAndHiddenElementsAreNotDrawn)
{
    const QImage img = grab();
    EXPECT_EQ(pixel(img, 3000, 3000), model(white));
    // The scroll bars, the placeholder caption and the parked detail panel are hidden.
    EXPECT_EQ(pixel(img, 7670, 2000), model(white));
    EXPECT_EQ(pixel(img, 3000, 2640), model(white));
    // A loaded node element stays invisible until shown.
    elements::QuvDiagNode& n = form.QuvDiagNode.Load(1);
    n.setLeft(600);
    n.setTop(600);
    EXPECT_EQ(pixel(grab(), 1300, 1500), model(white));
    n.setVisible(true);
    EXPECT_EQ(pixel(grab(), 1300, 1500), model(cyan));
    form.VScroll1.setVisible(true);
    EXPECT_NE(pixel(grab(), 7670, 2000), model(white));
}

TEST_F(RenderingTest, NodeElementShowsPanelFrameAndMarking)
{
    elements::QuvDiagNode& n = placeNode(form, 1, 600, 300);
    n.iOKColor = green;
    // Unmarked and ready: panel and frame cyan, no border around the element.
    QImage img = grab();
    const QRect box = widget.elementRect(n);
    EXPECT_EQ(img.pixelColor(box.left() + 2, box.top() + 2), model(cyan));
    EXPECT_EQ(img.pixelColor(centre(n.Shape1)), model(cyan));
    EXPECT_EQ(img.pixelColor(box.topLeft()), model(cyan));

    // Marked: the panel in the ok colour, a thin border around the element, the panel's border
    // four pixels wide.
    n.setbMarked(true);
    img = grab();
    EXPECT_EQ(img.pixelColor(centre(n.Shape1)), model(green));
    EXPECT_EQ(img.pixelColor(box.left(), box.center().y()), QColor(Qt::black));
    const QRect shape = widget.elementRect(n.Shape1);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(img.pixelColor(shape.left() + d, shape.center().y()), QColor(Qt::black)) << d;
    EXPECT_EQ(img.pixelColor(shape.left() + 4, shape.center().y() + 20), model(green));

    // A negative colour paints the frame only.
    n.RefreshNode(-red);
    img = grab();
    EXPECT_EQ(img.pixelColor(box.left() + 2, box.center().y()), model(red));
    EXPECT_EQ(img.pixelColor(centre(n.Shape1)), model(green));
}

TEST_F(RenderingTest, NodeElementShowsItsIconAndLabels)
{
    elements::QuvDiagNode& n = placeNode(form, 1, 600, 300);
    const QImage img = grab();
    // The built-in 48 x 48 icon: several colours inside its box, drawn at its own size.
    const QRect icon = widget.elementRect(n.icoViewIcon);
    EXPECT_EQ(icon.size(), QSize(48, 48));
    int notCyan = 0;
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x) notCyan += img.pixelColor(x, y) != model(cyan);
    EXPECT_GT(notCyan, 48 * 48 / 4);
    // The label text: dark pixels inside Label1's box.
    const QRect label = widget.elementRect(n.Label1);
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) dark += img.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
    // An empty picture source leaves the panel showing.
    n.icoViewIcon.setSource("");
    EXPECT_EQ(grab().pixelColor(icon.center() + QPoint(0, 10)), model(cyan));
}

TEST_F(RenderingTest, IconFilesAreDecodedAtTheirOwnSize)
{
    elements::QuvDiagNode& n = placeNode(form, 1, 600, 300);
    n.setiSize(2);
    n.sIconS = QUVDIAG_SOURCE_DIR "/data/icons/standard_sm.ico";
    ASSERT_TRUE(n.SetIcon());
    const QImage img = grab();
    const QRect box = widget.elementRect(n.icoViewIcon);
    // A 32 x 32 picture in the top left corner of the 48 x 48 box; the panel shows beside it.
    int notCyan = 0;
    for (int y = box.top(); y < box.top() + 32; ++y)
        for (int x = box.left(); x < box.left() + 32; ++x) notCyan += img.pixelColor(x, y) != model(cyan);
    EXPECT_GT(notCyan, 32 * 32 / 4);
    EXPECT_EQ(img.pixelColor(box.left() + 40, box.top() + 40), model(cyan));
    // A file that cannot be read draws nothing.
    n.icoViewIcon.setSource(QUVDIAG_SOURCE_DIR "/data/icons/missing.ico");
    EXPECT_EQ(grab().pixelColor(box.left() + 16, box.top() + 24), model(cyan));
}

TEST_F(RenderingTest, DisabledLabelsAreGreyed)
{
    const QRect box = widget.elementRect(form.lblGraphDesc(1));
    const auto darkest = [&](const QImage& img) {
        int d = 255;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) d = std::min(d, img.pixelColor(x, y).lightness());
        return d;
    };
    EXPECT_LT(darkest(grab()), 60);
    form.frmGraphDesc.setEnabled(false);
    EXPECT_GT(darkest(grab()), 60);
}

TEST_F(RenderingTest, LinesHaveTheirWidth)
{
    form::Line& l = form.LineH.Load(1);
    l.setPoints(300, 4500, 6000, 4500);
    l.setVisible(true);
    const QImage img = grab();
    const QPoint mid = at(3000, 4500);
    EXPECT_EQ(img.pixelColor(mid.x(), mid.y() - 2), model(white));
    for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(img.pixelColor(mid.x(), mid.y() + dy), QColor(Qt::black)) << dy;
    EXPECT_EQ(img.pixelColor(mid.x(), mid.y() + 2), model(white));
    // Beyond its end the canvas shows.
    EXPECT_EQ(pixel(img, 6300, 4500), model(white));
    // Lines lie beneath node elements.
    placeNode(form, 1, 2400, 3600);
    EXPECT_EQ(grab().pixelColor(mid), model(cyan));
}

TEST_F(RenderingTest, StateLampsAreRedCirclesWhereShown)
{
    showDetailPanel();
    form::Shape& lamp = form.shpErrLed.Load(1);
    lamp.setVisible(true);
    QImage img = grab();
    EXPECT_EQ(img.pixelColor(centre(lamp)), model(red));
    // Round: the corner of its box shows the frame behind it.
    const QRect box = widget.elementRect(lamp);
    EXPECT_EQ(img.pixelColor(box.topLeft()), img.pixelColor(box.topLeft() - QPoint(2, 2)));
    lamp.setVisible(false);
    img = grab();
    EXPECT_NE(img.pixelColor(box.center()), model(red));
}

TEST_F(RenderingTest, LaterChildrenLieOnTopUntilRaisedOrLowered)
{
    showDetailPanel();
    form::Shape& first = form.shpErrLed.Load(1);
    form::Shape& second = form.shpErrLed.Load(2);
    first.setBackColor(green);
    second.setBackColor(blue);
    first.setVisible(true);
    second.setVisible(true);
    EXPECT_EQ(grab().pixelColor(centre(first)), model(blue));
    first.raise();
    EXPECT_EQ(grab().pixelColor(centre(first)), model(green));
    first.lower();
    EXPECT_EQ(grab().pixelColor(centre(first)), model(blue));
    // Hidden inside a hidden container: not drawn, though visible itself; Picture2 shows.
    const QPoint where = centre(first);
    form.frmConfView.setVisible(false);
    EXPECT_TRUE(widget.elementRect(first).isEmpty());
    EXPECT_EQ(grab().pixelColor(where), widget.palette().color(QPalette::Button));
}

TEST_F(RenderingTest, SystemColoursComeFromThePalette)
{
    showDetailPanel();
    const QImage img = grab();
    // Picture2 has the button face of the system; txtDesc the window background.
    EXPECT_EQ(pixel(img, 100, 4000), widget.palette().color(QPalette::Button));
    EXPECT_EQ(img.pixelColor(widget.elementRect(form.txtDesc).center()), widget.palette().color(QPalette::Base));
}

TEST_F(RenderingTest, ZoomScalesTheWholeForm)
{
    EXPECT_EQ(widget.sizeHint(), QSize(520, 390));
    widget.setZoom(2);
    EXPECT_EQ(widget.sizeHint(), QSize(1040, 780));
    EXPECT_EQ(widget.size(), QSize(1040, 780));
    const QImage img = grab();
    EXPECT_EQ(img.size(), QSize(1040, 780));
    EXPECT_EQ(img.pixelColor(centre(form.shpNodeErrror)), model(red));
    EXPECT_EQ(widget.elementRect(form.shpNodeErrror).size(), QSize(28, 28));
    // The refused values change nothing.
    widget.setZoom(0);
    EXPECT_EQ(widget.zoom(), 2);
}

TEST_F(RenderingTest, DevicePixelRatioKeepsEdgesCrisp)
{
    QImage img(widget.size() * 2, QImage::Format_RGB32);
    img.setDevicePixelRatio(2);
    widget.render(&img);
    // The legend square's edge falls on a device pixel: fill right inside, border right outside.
    const QRect sq = widget.elementRect(form.shpNodeReady);
    EXPECT_EQ(img.pixelColor(sq.center() * 2), model(cyan));
    EXPECT_EQ(img.pixelColor(sq.left() * 2 + 2, sq.center().y() * 2), model(cyan));
    EXPECT_EQ(img.pixelColor(sq.left() * 2 - 1, sq.center().y() * 2), model(grey));
}

}  // namespace
}  // namespace quv::test
