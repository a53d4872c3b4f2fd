/*
 * Exercises a grid that stands on no form: its current cell, cell addresses, resizing, colours and
 * rows added as text. The setters of the current cell check their arguments before they change
 * anything, so a failed call leaves the cell in place and raises no event. setText,
 * setCellBackColor and setCellForeColor take no coordinates and act on the current cell, so the
 * cell has to be chosen first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quvtest.h"
#include "form/grid.h"

namespace quv::form {
namespace {

using test::failureOf;

struct Fixture {
    Grid grid{"grdGlobal"};
    std::vector<std::string> events;  // "RowColChange r,c" in order
    Fixture(int32_t rows, int32_t cols)
    {
        grid.setCols(cols);
        grid.setRows(rows);
        // Connected after the grid has its size, so that building the fixture records nothing. A 5
        // × 2 grid starts with its current cell at 1,1, just past the headings.
        grid.rowColChange.connect([this] { events.push_back(std::to_string(grid.Row()) + "," + std::to_string(grid.Col())); });
    }
};

TEST(Grid, MovingTheCurrentCellFromCodeRaisesRowColChangeOncePerMove)
{
    Fixture f(5, 2);
    f.grid.setRow(3);
    f.grid.setRow(3);
    f.grid.setCol(0);
    f.grid.setRow(0);  // fixed rows may be made current by code
    EXPECT_EQ(f.events, (std::vector<std::string>{"3,1", "3,0", "0,0"}));
}

TEST(Grid, ARowOrColumnOutsideTheGridFailsWithoutMoving)
{
    // Rows run from 0 to 4 and columns from 0 to 1 in a 5 × 2 grid, so 5 and 2 are the first
    // values past the end.
    struct Case {
        bool row;
        int32_t value;
        int expected;  // the grid's own numbers: invalid Row value, invalid Col value
    } cases[] = {{true, 5, 30009}, {true, -1, 30009}, {false, 2, 30010}, {false, -1, 30010}};
    for (const auto& c : cases) {
        Fixture f(5, 2);
        EXPECT_EQ(failureOf([&] { c.row ? f.grid.setRow(c.value) : f.grid.setCol(c.value); }), c.expected) << c.row << " " << c.value;
        EXPECT_EQ(f.grid.Row(), 1);
        EXPECT_EQ(f.grid.Col(), 1);
        EXPECT_TRUE(f.events.empty());
    }
}

TEST(Grid, AClickMovesRowAndColumnAsOneMove)
{
    Fixture f(5, 2);
    // Both parts move in one step with one event. setRow(3) followed by setCol(0) would raise two,
    // for 3,1 and then 3,0.
    f.grid.setRowCol(3, 0);
    EXPECT_EQ(f.events, std::vector<std::string>{"3,0"});
    // Checked whole before anything moves: a good row does not move with a bad column.
    EXPECT_EQ(failureOf([&] { f.grid.setRowCol(4, 2); }), 30010);
    EXPECT_EQ(failureOf([&] { f.grid.setRowCol(5, 2); }), 30009) << "the row is checked first";
    EXPECT_EQ(f.grid.Row(), 3);
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(Grid, CellsOutsideTheGridFailWith381)
{
    // Valid cells end at 2,1 here. Column widths and row heights share the number 381 with the
    // cells, while the current cell's setters use 30009 and 30010.
    Fixture f(3, 2);
    EXPECT_EQ(failureOf([&] { f.grid.setTextMatrix(3, 0, "x"); }), 381);
    EXPECT_EQ(failureOf([&] { (void)f.grid.TextMatrix(0, 2); }), 381);
    EXPECT_EQ(failureOf([&] { f.grid.setCellBackColorAt(-1, 0, 0); }), 381);
    EXPECT_EQ(failureOf([&] { f.grid.setColWidth(2, 100); }), 381);
    EXPECT_EQ(failureOf([&] { (void)f.grid.RowHeight(7); }), 381);
}

TEST(Grid, ShrinkingPullsTheCurrentCellInAndKeepsTheRest)
{
    Fixture f(6, 2);
    f.grid.setTextMatrix(1, 1, "kept");
    f.grid.setTextMatrix(5, 1, "dropped");
    // Puts the current cell into a row that is about to go, so setRows(2) has to move it to row 1,
    // the last one left, and raise the event for that move.
    f.grid.setRow(5);
    f.events.clear();
    f.grid.setRows(2);
    EXPECT_EQ(f.grid.Row(), 1);
    EXPECT_EQ(f.events, (std::vector<std::string>{"1,1"}));
    f.grid.setRows(6);
    EXPECT_EQ(f.grid.TextMatrix(1, 1), "kept");
    EXPECT_EQ(f.grid.TextMatrix(5, 1), "") << "rows that come back start empty";
    EXPECT_EQ(failureOf([&] { f.grid.setRows(0); }), 380);
    // Two fixed rows need at least two rows, so setRows(1) is refused although a grid of one row
    // is otherwise allowed.
    f.grid.setFixedRows(2);
    EXPECT_EQ(failureOf([&] { f.grid.setRows(1); }), 380) << "fewer rows than fixed rows";
    EXPECT_EQ(failureOf([&] { f.grid.setFixedCols(3); }), 380);
}

TEST(Grid, CellColoursFollowTheAreaUntilSetAndTheCurrentCellIsAddressed)
{
    Fixture f(3, 2);
    EXPECT_EQ(f.grid.cellBackColor(0, 1), sysButtonFace);  // fixed row
    EXPECT_EQ(f.grid.cellBackColor(2, 0), sysButtonFace);  // fixed column
    EXPECT_EQ(f.grid.cellBackColor(2, 1), sysWindowBackground);
    // The column is still 1, so the three setters below act on cell 2,1.
    f.grid.setRow(2);
    f.grid.setCellBackColor(0x00FFFFFF);
    // Since 0 is a real colour, it cannot double as the mark of a cell that was never coloured.
    f.grid.setCellForeColor(0);  // black, not "default"
    f.grid.setText("row two");
    EXPECT_EQ(f.grid.cellBackColor(2, 1), 0x00FFFFFF);
    EXPECT_EQ(f.grid.cellForeColor(2, 1), 0);
    EXPECT_EQ(f.grid.TextMatrix(2, 1), "row two");
    f.grid.setBackColor(0x123456);
    EXPECT_EQ(f.grid.cellBackColor(1, 1), 0x123456) << "an uncoloured cell follows the grid";
    EXPECT_EQ(f.grid.cellBackColor(2, 1), 0x00FFFFFF) << "a coloured cell keeps its colour";
}

TEST(Grid, AddItemAppendsARowSplitAtTabs)
{
    Fixture f(1, 3);
    // One field short for three columns, so column 2 stays empty. The next item has a fourth field
    // with no column to go to, and the call must still succeed.
    f.grid.AddItem("a\tb");
    f.grid.AddItem("x\ty\tz\tsurplus");
    ASSERT_EQ(f.grid.Rows(), 3);
    EXPECT_EQ(f.grid.TextMatrix(1, 0), "a");
    EXPECT_EQ(f.grid.TextMatrix(1, 1), "b");
    EXPECT_EQ(f.grid.TextMatrix(1, 2), "");
    EXPECT_EQ(f.grid.TextMatrix(2, 2), "z");
}

}  // namespace
}  // namespace quv::form
