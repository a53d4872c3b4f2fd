// What a plant tile says about a cell: a cell whose picture cannot be trusted is never shown in a
// state colour, and the texts come from the catalogues.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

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
    // The rows also fix which fact wins. Offline and stale outrank a live flag and the worst
    // state, and a missing state outranks not live, so that row expects an empty detail although a
    // reason is set. The worst state is no scale: 2 gives Error, but 3 gives NotReady like 1.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "other" matches no cell here, so chosen has to stay false in every case.
        const auto tiles = host::plantBoard({c.summary}, "other", text);
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0].cell, "hall2-5");
        EXPECT_EQ(tiles[0].tone, c.tone);
        EXPECT_EQ(tiles[0].headline, c.headline);
        EXPECT_EQ(tiles[0].detail, c.detail);
        EXPECT_FALSE(tiles[0].chosen);
        // rfind with position 0 returns 0 only if the text starts with the prefix. The rest
        // depends on the clock and is not compared. Untrusted tiles still tell when their last
        // state came.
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

}  // namespace
}  // namespace quv::test
