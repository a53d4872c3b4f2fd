// What the widget draws, probed pixel by pixel at the elements' places: the legend strip, the
// canvas, node elements, lines, lamps, icons, hidden elements, system colours and the zoom.
#include <QImageReader>
#include <QPalette>
#include <QSet>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "common/quvtest.h"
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

// The node elements and lines of a laid-out circuit of four nodes (the large layout).
using LaidOutTest = CircuitTest;

TEST_F(LaidOutTest, NodeElementShowsItsFrameOnlyForANegativeColour)
{
    start(4);
    elements::QuvDiagNode& n = form.QuvDiagNode(2);
    const QRect box = widget.elementRect(n);
    const QColor panel = grab().pixelColor(widget.elementRect(n.Shape1).center() + QPoint(0, widget.elementRect(n.Shape1).height() / 3));
    n.RefreshNode(-red);
    const QImage img = grab();
    EXPECT_EQ(img.pixelColor(box.left() + 2, box.center().y()), model(red));
    EXPECT_EQ(img.pixelColor(widget.elementRect(n.Shape1).center() + QPoint(0, widget.elementRect(n.Shape1).height() / 3)), panel);
}

TEST_F(LaidOutTest, NodeElementShowsItsIconAndLabels)
{
    start(4);
    elements::QuvDiagNode& n = form.QuvDiagNode(1);
    const QImage img = grab();
    // The node type's big icon of the cell, 48 x 48, drawn at its own size: several colours.
    const QRect icon = widget.elementRect(n.icoViewIcon);
    EXPECT_EQ(icon.size(), QSize(48, 48));
    QSet<QRgb> colours;
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    // The label text: dark pixels inside Label1's box.
    ASSERT_TRUE(n.Label1.isShown());
    const QRect label = widget.elementRect(n.Label1);
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) dark += img.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
    // An empty picture source draws no picture: what the box shows now is what lies behind it.
    n.icoViewIcon.setSource("");
    const QImage empty = grab();
    QSet<QRgb> behind;
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x) behind.insert(empty.pixel(x, y));
    EXPECT_LT(behind.size(), colours.size());
    EXPECT_TRUE(behind.contains(shown(n.Shape1.BackColor()).rgb()));
}

TEST_F(LaidOutTest, IconFilesAreDecodedAtTheirOwnSize)
{
    start(4);
    elements::QuvDiagNode& n = form.QuvDiagNode(1);
    const QRect box = widget.elementRect(n.icoViewIcon);
    const QColor panel = shown(n.Shape1.BackColor());
    // A 32 x 32 picture in the top left corner of the 48 x 48 box; the panel shows beside it.
    n.icoViewIcon.setSource(QUVDIAG_SOURCE_DIR "/data/icons/standard_sm.ico");
    const QImage img = grab();
    int notPanel = 0;
    for (int y = box.top(); y < box.top() + 32; ++y)
        for (int x = box.left(); x < box.left() + 32; ++x) notPanel += img.pixelColor(x, y) != panel;
    EXPECT_GT(notPanel, 32 * 32 / 4);
    EXPECT_EQ(img.pixelColor(box.left() + 40, box.top() + 40), panel);
    // A file that cannot be read draws nothing.
    n.icoViewIcon.setSource(QUVDIAG_SOURCE_DIR "/data/icons/missing.ico");
    EXPECT_EQ(grab().pixelColor(box.left() + 16, box.top() + 24), panel);
    // Nor does a FIFO in an icon's place, and the paint does not wait on it.
    const test::TempFolder folder("quvdiag-qt-fifo");
    const std::filesystem::path fifo = folder.path() / "fifo.ico";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    n.icoViewIcon.setSource(fifo.string());
    test::FifoRelease guard(fifo);
    EXPECT_EQ(grab().pixelColor(box.left() + 16, box.top() + 24), panel);
    EXPECT_FALSE(guard.fired()) << "painting waited on the FIFO";
}

// The tile around an icon shows the node's state; an icon that carries a colour of the state
// palette (a green lamp on a red tile) tells the operator something else.
TEST(Icons, NoIconCarriesAStateColour)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files = {fs::path(QUVDIAG_SOURCE_DIR) / "data/icons/standard_sm.ico",
                                   fs::path(QUVDIAG_SOURCE_DIR) / "data/icons/standard_bg.ico"};
    for (const auto& f : fs::directory_iterator(fs::path(QUVDIAG_SOURCE_DIR) / "examples/cell/c/DOV/Roboter/Icons")) files.push_back(f.path());
    ASSERT_GT(files.size(), 2u);
    // Green, red and yellow, light and dark: ready, error, not ready and their shades.
    const QSet<QRgb> state = {qRgb(0, 255, 0), qRgb(0, 128, 0), qRgb(255, 0, 0), qRgb(128, 0, 0), qRgb(192, 0, 0),
                              qRgb(255, 255, 0)};
    for (const fs::path& file : files) {
        QImageReader reader(QString::fromStdString(file.string()));
        const QImage img = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull()) << file;
        int marks = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (qAlpha(c) == 255 && state.contains(qRgb(qRed(c), qGreen(c), qBlue(c)))) ++marks;
            }
        EXPECT_EQ(marks, 0) << file;
    }
}

TEST_F(LaidOutTest, LinesHaveTheirWidth)
{
    start(4);
    form::Line& l = form.LineH(1);
    ASSERT_TRUE(l.isShown());
    ASSERT_EQ(l.Y1(), l.Y2());
    // Beyond the nodes: a band of the line's width.
    const double s = widget.zoom() / 15.0;
    const double xEnd = std::max(l.X1(), l.X2()) + form.picture1.Left();
    const int x = static_cast<int>(std::lround((xEnd - 150) * s));
    const int y = static_cast<int>(std::lround((l.Y1() + form.picture1.Top()) * s));
    const QImage img = grab();
    const int w = static_cast<int>(l.BorderWidth());
    int band = 0;
    for (int dy = -w - 2; dy <= w + 2; ++dy) band += img.pixelColor(x, y + dy) == shown(l.BorderColor());
    EXPECT_EQ(band, w);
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
