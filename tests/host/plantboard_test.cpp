// What a plant tile says about a cell: a cell whose picture cannot be trusted is never shown in a
// state colour, and the texts come from the catalogues.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "hostcell.h"
#include "plantboard.h"
#include "plantview.h"
#include "support/language.h"

namespace quv::test {
namespace {

using mqtt::CellPresence;
using mqtt::CellSummary;

// Builds a summary from only the values that decide a tile. A worst of -1 stands for no node state
// at all, and hasState = false leaves lastStateAt empty.
CellSummary cellWith(CellPresence presence, bool live, int16_t worst, int notReady, int nodes, bool hasState = true)
{
    CellSummary c;
    c.cell = "hall2-5";
    c.presence = presence;
    c.live = live;
    // The reason is filled only when the cell is not live, because the "not live" case expects it
    // word for word as the tile's detail.
    c.notLiveReason = live ? "" : "no good read for 3 s";
    c.worstState = worst;
    c.notReady = notReady;
    c.nodeCount = nodes;
    if (hasState) c.lastStateAt = std::chrono::system_clock::now();
    // Four minutes back gives the stale case its "no state for 4 min"; the moment that passes
    // until the tile is built does not change the minutes.
    c.lastHeard = std::chrono::steady_clock::now() - std::chrono::minutes(4);
    return c;
}

CellSummary withFirstOut(CellSummary c, std::vector<int16_t> nodes)
{
    c.firstOut = std::move(nodes);
    return c;
}

TEST(PlantBoard, EachCellGetsTheToneAndTextsOfWhatIsKnownOfIt)
{
    Cell cell;  // the English catalogue
    const auto text = [](const std::string& key) { return GetDBString(key); };
    struct Case {
        const char* what;
        CellSummary summary;
        host::TileTone tone;
        std::string headline;
        std::string detail;
    };
    const Case cases[] = {
        {"ready", cellWith(CellPresence::Online, true, 0, 0, 10), host::TileTone::Ready, "Ready", "all 10 nodes ready"},
        {"not ready", cellWith(CellPresence::Online, true, 1, 3, 10), host::TileTone::NotReady, "Not ready", "3/10 nodes not ready"},
        {"error", cellWith(CellPresence::Online, true, 2, 4, 10), host::TileTone::Error, "Error", "4/10 nodes not ready"},
        {"protocol names a node", cellWith(CellPresence::Online, true, 3, 1, 10), host::TileTone::NotReady, "Not ready",
         "1/10 nodes not ready"},
        {"a state, no status yet", cellWith(CellPresence::Unknown, true, 0, 0, 2), host::TileTone::Ready, "Ready", "all 2 nodes ready"},
        // The last state said error, but the display has gone: the old state must not show.
        {"offline", cellWith(CellPresence::Offline, true, 2, 4, 10), host::TileTone::Untrusted, "OFFLINE", "display not connected"},
        {"stale", cellWith(CellPresence::Stale, true, 0, 0, 10), host::TileTone::Untrusted, "NO CURRENT STATE", "no state for 4 min"},
        {"not live", cellWith(CellPresence::Online, false, 0, 0, 10), host::TileTone::Untrusted, "NOT LIVE", "no good read for 3 s"},
        {"no state", cellWith(CellPresence::Online, false, -1, 0, 0, false), host::TileTone::Untrusted, "no state received", ""},
        {"no nodes", cellWith(CellPresence::Online, true, -1, 0, 0), host::TileTone::Untrusted, "no nodes", ""},
        {"a first-out", withFirstOut(cellWith(CellPresence::Online, true, 1, 3, 10), {4}), host::TileTone::NotReady,
         "Not ready", "3/10 nodes not ready – first out: 4"},
        {"first-out together", withFirstOut(cellWith(CellPresence::Online, true, 2, 4, 10), {4, 7}), host::TileTone::Error,
         "Error", "4/10 nodes not ready – first out: 4, 7"},
        // A picture that cannot be trusted tells nothing of which node dropped first either.
        {"a first-out not live", withFirstOut(cellWith(CellPresence::Online, false, 1, 3, 10), {4}), host::TileTone::Untrusted,
         "NOT LIVE", "no good read for 3 s"},
        {"a first-out offline", withFirstOut(cellWith(CellPresence::Offline, true, 1, 3, 10), {4}), host::TileTone::Untrusted,
         "OFFLINE", "display not connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tiles = host::plantBoard({c.summary}, "other", text);
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0].cell, "hall2-5");
        EXPECT_EQ(tiles[0].tone, c.tone);
        EXPECT_EQ(tiles[0].headline, c.headline);
        EXPECT_EQ(tiles[0].detail, c.detail);
        EXPECT_FALSE(tiles[0].chosen);
        EXPECT_EQ(tiles[0].lastState.rfind(c.summary.lastStateAt ? "last state " : "no state received", 0), 0u)
            << tiles[0].lastState;
    }
}

TEST(PlantBoard, KeepsTheWatchersOrderAndMarksTheOpenCell)
{
    // GetDBString is given no language, so the cell made here decides that the texts below are
    // German.
    Cell cell("de");
    const auto text = [](const std::string& key) { return GetDBString(key); };
    CellSummary a = cellWith(CellPresence::Offline, true, 0, 0, 3);
    a.cell = "a";
    CellSummary b = cellWith(CellPresence::Online, true, 2, 1, 3);
    b.cell = "b";
    const auto tiles = host::plantBoard({a, b}, "b", text);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].cell, "a");
    EXPECT_EQ(tiles[0].headline, "OFFLINE");
    EXPECT_EQ(tiles[0].detail, "Anzeige nicht verbunden");
    EXPECT_FALSE(tiles[0].chosen);
    EXPECT_EQ(tiles[1].headline, "Fehler");
    EXPECT_EQ(tiles[1].detail, "1/3 Knoten nicht bereit");
    EXPECT_TRUE(tiles[1].chosen);
}

// The keys move between tiles row by row as the width lays them out; Enter and a click choose;
// the focus follows its cell when the order changes.
TEST(PlantView, KeysAndClicksChooseTheCellTheFocusIsOn)
{
    host::PlantView view;
    std::vector<host::PlantTile> tiles;
    for (const char* c : {"a", "b", "c", "d", "e"}) tiles.push_back({c, host::TileTone::Ready, "Ready", "", "", false});
    view.setTiles(tiles);
    // The width is measured from the second tile's own right edge, so the test needs no fixed tile
    // width.
    view.resize(view.tileRect(1).right() + 12, 400);  // two tiles a row
    // QRect's bottom() is the last row inside the tile, so +9 means a gap of 8 pixels: a bottom of
    // 111 puts the next top at 120.
    ASSERT_EQ(view.tileRect(2).top(), view.tileRect(1).bottom() + 9) << "the third tile starts the second row";
    QSignalSpy chosen(&view, &host::PlantView::cellChosen);
    // The grid is a b / c d / e with the focus starting on a. Each step goes on from where the
    // last one ended; Up in the top row and Right on the last tile leave the focus in place.
    const struct {
        Qt::Key key;
        const char* focus;
    } steps[] = {{Qt::Key_Right, "b"}, {Qt::Key_Down, "d"}, {Qt::Key_Left, "c"}, {Qt::Key_Up, "a"},
                 {Qt::Key_Up, "a"},    {Qt::Key_End, "e"},  {Qt::Key_Right, "e"}, {Qt::Key_Home, "a"}};
    for (const auto& s : steps) {
        QTest::keyClick(&view, s.key);
        EXPECT_EQ(view.focusCell().toStdString(), s.focus) << QKeySequence(s.key).toString().toStdString();
    }
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Return);
    // The spy has listened since before the steps, so a count of 1 also shows that moving the
    // focus chooses nothing.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), "b");
    // Index 3 is d. The click moves the focus there from b as well, which the last check relies
    // on.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.tileRect(3).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), "d");
    // A new order keeps the focus on its cell.
    std::swap(tiles[0], tiles[3]);
    // The order is now d b c a e. A focus kept by index would land on a, so this tells the two
    // apart.
    view.setTiles(tiles);
    EXPECT_EQ(view.focusCell(), "d");
}

std::vector<host::PlantTile> manyTiles(int n)
{
    std::vector<host::PlantTile> tiles;
    for (int i = 0; i < n; ++i)
        tiles.push_back({"cell" + std::to_string(i), static_cast<host::TileTone>(i % 4), "Not ready", "1/10 nodes not ready",
                         "last state 12:00:00", false});
    return tiles;
}

// Hears the regions a widget is asked to paint.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget& w) { w.installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        return false;
    }
};

// New tiles repaint only the places whose tile differs: a changed tile, the tiles that moved
// when the order changed, the place of a tile that went; the same tiles again repaint nothing.
TEST(PlantView, RepaintsOnlyTheTilesThatChanged)
{
    host::PlantView view;
    std::vector<host::PlantTile> tiles = manyTiles(40);
    view.setTiles(tiles);
    view.resize(4 * 258 + 8, view.heightForWidth(4 * 258 + 8));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    PaintSpy spy(view);
    const auto repainted = [&](const std::vector<host::PlantTile>& next) {
        spy.painted = {};
        spy.paints = 0;
        view.setTiles(next);
        QApplication::processEvents();
        return spy.painted;
    };
    EXPECT_TRUE(repainted(tiles).isEmpty()) << "nothing changed";

    tiles[9].lastState = "last state 12:00:01";
    EXPECT_EQ(repainted(tiles), QRegion(view.tileRect(9)));

    // Cell 3 moves to the front: the first four places show other cells now, the rest do not.
    std::rotate(tiles.begin(), tiles.begin() + 3, tiles.begin() + 4);
    QRegion moved;
    for (int i = 0; i < 4; ++i) moved += view.tileRect(i);
    EXPECT_EQ(repainted(tiles), moved);

    tiles.pop_back();
    EXPECT_EQ(repainted(tiles), QRegion(view.tileRect(39))) << "the place of the tile that went";
}

// A tile's texts are laid out once and kept: after a change of the tile the view paints what a
// new view of the same tiles paints, and after a change of the tile width or of the font its
// long texts are elided anew, to end within the tile.
TEST(PlantView, TextsAreLaidOutAnewWhenTheTileTheWidthOrTheFontChanges)
{
    std::vector<host::PlantTile> tiles = manyTiles(3);
    for (auto& t : tiles) t.detail = "no good read for 3 s since the driver stopped answering the display";
    host::PlantView kept;
    kept.setTiles(tiles);
    kept.resize(600, kept.heightForWidth(600));
    const auto picture = [](host::PlantView& v) {
        QImage image(v.size(), QImage::Format_ARGB32_Premultiplied);
        v.render(&image);
        return image;
    };
    (void)picture(kept);  // lays the texts out
    tiles[1].headline = "Error";
    kept.setTiles(tiles);
    host::PlantView fresh;
    fresh.setTiles(tiles);
    fresh.resize(600, fresh.heightForWidth(600));
    EXPECT_TRUE(picture(kept) == picture(fresh)) << "a changed tile";

    // Right of the one column of tiles lies only the background: no text runs past a tile.
    const auto textsStayInTheirTiles = [&] {
        const QImage image = picture(kept);
        const QRect r = kept.tileRect(0);
        const QRgb background = kept.palette().window().color().rgb();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.right() + 1; x < image.width(); ++x)
                if (image.pixel(x, y) != background) return false;
        return r.right() + 1 < image.width();
    };
    kept.resize(200, kept.heightForWidth(200));
    ASSERT_LT(kept.tileRect(0).width(), 250) << "a view narrower than a tile has narrower tiles";
    ASSERT_EQ(kept.tileRect(1).left(), kept.tileRect(0).left()) << "one column";
    EXPECT_TRUE(textsStayInTheirTiles()) << "narrower tiles";
    EXPECT_EQ(kept.toolTipAt(kept.tileRect(0).center() + QPoint(0, 8)).toStdString(), tiles[0].detail);
    QFont bigger = kept.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
    kept.setFont(bigger);
    EXPECT_TRUE(textsStayInTheirTiles()) << "a bigger font";
}

// A text cut at the tile's edge ends in an ellipsis, and the whole text is its tooltip; a text
// that fits has none.
TEST(PlantView, ACutTextShowsWholeInItsTooltip)
{
    host::PlantView view;
    std::vector<host::PlantTile> tiles = manyTiles(2);
    tiles[0].detail = "no good read for 3 s since the driver stopped answering the display";
    view.setTiles(tiles);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect r = view.tileRect(0);
    // The third line of the tile is its detail, the first its cell name.
    const QPoint detail(r.left() + 40, r.top() + 10 + 2 * (QFontMetrics(view.font()).height() + 6) + 4);
    EXPECT_EQ(view.toolTipAt(detail).toStdString(), tiles[0].detail);
    EXPECT_EQ(view.toolTipAt({r.left() + 40, r.top() + 14}), QString()) << "the cell name fits";
    EXPECT_EQ(view.toolTipAt(view.tileRect(1).center()), QString());
    QHelpEvent help(QEvent::ToolTip, detail, view.mapToGlobal(detail));
    QApplication::sendEvent(&view, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), tiles[0].detail);
    QToolTip::hideText();
}

}  // namespace
}  // namespace quv::test
