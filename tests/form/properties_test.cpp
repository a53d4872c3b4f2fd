/*
 * Drives the setters and lookups of the form widgets with valid and invalid values and checks the
 * number each refusal carries. The range test keeps a table that pairs a setter with a getter,
 * both lambdas over widgets that live for the whole test, so an entry works on whatever state
 * earlier entries left on the same widget. The other tests check that named codes read back as
 * plain numbers, and that refusals of the tree and the grid carry the right text too. failureOf
 * turns a call into the number it failed with, 0 meaning that it succeeded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "common/quvtest.h"
#include "form/grid.h"
#include "form/label.h"
#include "form/line.h"
#include "form/panel.h"
#include "form/scrollbar.h"
#include "form/shape.h"
#include "form/textbox.h"
#include "form/timer.h"
#include "form/tree.h"

namespace quv::form {
namespace {

using test::failureOf;

// Every range-checked property: the ends of its range are taken, one step beyond either end
// fails with 380 and leaves the value as it was.
TEST(RangeCheckedProperties, TheEndsAreTakenAndOneStepBeyondFailsWith380)
{
    Label label("lbl");
    Shape shape("shp");
    Panel panel("pic", PanelKind::PictureBox);
    Line line("ln");
    // The grid keeps its default size of two rows and two columns, which is why FixedRows and
    // FixedCols end at 2 in the table: as many fixed rows as there are rows is still valid, 3 is
    // not.
    Grid grid("grd");
    Tree tree("trv");
    ScrollBar bar("bar", Orientation::Vertical);
    Timer timer("tmr");
    TextBox text("txt");
    struct Case {
        const char* name;
        // One signature serves setters of both widths. The 16-bit ones are reached through a cast,
        // so a value must fit int16_t to arrive unchanged.
        std::function<void(int32_t)> set;
        std::function<int32_t()> get;
        int32_t lo, hi;
    } cases[] = {
        {"Label.BackStyle", [&](int32_t v) { label.setBackStyle(static_cast<int16_t>(v)); }, [&] { return label.BackStyle(); }, 0, 1},
        {"Label.Alignment", [&](int32_t v) { label.setAlignment(static_cast<int16_t>(v)); }, [&] { return label.Alignment(); }, 0, 2},
        {"Label.BorderStyle", [&](int32_t v) { label.setBorderStyle(static_cast<int16_t>(v)); }, [&] { return label.BorderStyle(); }, 0, 1},
        {"Shape.BackStyle", [&](int32_t v) { shape.setBackStyle(static_cast<int16_t>(v)); }, [&] { return shape.BackStyle(); }, 0, 1},
        {"Shape.FillStyle", [&](int32_t v) { shape.setFillStyle(static_cast<int16_t>(v)); }, [&] { return shape.FillStyle(); }, 0, 1},
        {"Shape.BorderStyle", [&](int32_t v) { shape.setBorderStyle(static_cast<int16_t>(v)); }, [&] { return shape.BorderStyle(); }, 0, 1},
        {"Shape.BorderWidth", [&](int32_t v) { shape.setBorderWidth(static_cast<int16_t>(v)); }, [&] { return shape.BorderWidth(); }, 1, 8192},
        {"Panel.BorderStyle", [&](int32_t v) { panel.setBorderStyle(static_cast<int16_t>(v)); }, [&] { return panel.BorderStyle(); }, 0, 1},
        {"Line.BorderWidth", [&](int32_t v) { line.setBorderWidth(static_cast<int16_t>(v)); }, [&] { return line.BorderWidth(); }, 1, 8192},
        {"Grid.ScrollBars", [&](int32_t v) { grid.setScrollBars(static_cast<int16_t>(v)); }, [&] { return grid.ScrollBars(); }, 0, 3},
        {"Grid.FixedRows", [&](int32_t v) { grid.setFixedRows(v); }, [&] { return grid.FixedRows(); }, 0, 2},
        {"Grid.FixedCols", [&](int32_t v) { grid.setFixedCols(v); }, [&] { return grid.FixedCols(); }, 0, 2},
        {"Tree.LabelEdit", [&](int32_t v) { tree.setLabelEdit(static_cast<int16_t>(v)); }, [&] { return tree.LabelEdit(); }, 0, 1},
        {"ScrollBar.SmallChange", [&](int32_t v) { bar.setSmallChange(static_cast<int16_t>(v)); }, [&] { return bar.SmallChange(); }, 1, 32767},
        {"ScrollBar.LargeChange", [&](int32_t v) { bar.setLargeChange(static_cast<int16_t>(v)); }, [&] { return bar.LargeChange(); }, 1, 32767},
        {"Timer.Interval", [&](int32_t v) { timer.setInterval(v); }, [&] { return timer.Interval(); }, 0, 65535},
    };
    for (const auto& c : cases) {
        // The order matters: the high end is set last, so the refused values below are expected to
        // leave c.hi in place, not c.lo.
        for (int32_t v : {c.lo, c.hi}) {
            EXPECT_EQ(failureOf([&] { c.set(v); }), 0) << c.name << " " << v;
            EXPECT_EQ(c.get(), v) << c.name;
        }
        for (int32_t v : {c.lo - 1, c.hi + 1}) {
            // A neighbour that does not fit int16_t would wrap in the cast and test another
            // number, so it is skipped: 32768 for SmallChange, whose range ends at 32767.
            // Timer.Interval takes an int32_t and ends at 65535, so the second condition lets its
            // 65536 through.
            if (v < std::numeric_limits<int16_t>::min() || (v > std::numeric_limits<int16_t>::max() && c.hi < 65535)) continue;
            EXPECT_EQ(failureOf([&] { c.set(v); }), 380) << c.name << " " << v;
            EXPECT_EQ(c.get(), c.hi) << c.name << " keeps its value";
        }
    }
    // NaN needs its own entry because its comparisons are false: a setter that only asked whether
    // the size is <= 0 would accept it.
    for (double pt : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(failureOf([&] { label.setFontSize(pt); }), 380) << pt;
        EXPECT_EQ(failureOf([&] { text.setFontSize(pt); }), 380) << pt;
    }
    // The label was given no valid size in this test, so the default must have survived the three
    // refusals.
    EXPECT_EQ(label.FontSize(), 8.25);
}

TEST(RangeCheckedProperties, NamedCodesKeepTheirNumbers)
{
    // Setting by name and reading back as a number pins the value behind each name; renumbering a
    // code would break callers that pass plain numbers.
    Label label("lbl");
    label.setBackStyle(BackStyleCode::Transparent);
    label.setAlignment(AlignmentCode::Center);
    label.setBorderStyle(BorderStyleCode::FixedSingle);
    EXPECT_EQ(label.BackStyle(), 0);
    EXPECT_EQ(label.Alignment(), 2);
    EXPECT_EQ(label.BorderStyle(), 1);
    Shape shape("shp");
    shape.setFillStyle(FillStyleCode::Solid);
    shape.setBackStyle(BackStyleCode::Opaque);
    EXPECT_EQ(shape.FillStyle(), 0);
    EXPECT_EQ(shape.BackStyle(), 1);
    Grid grid("grd");
    grid.setScrollBars(ScrollBarsCode::Vertical);
    EXPECT_EQ(grid.ScrollBars(), 2);
    Tree tree("trv");
    tree.setLabelEdit(LabelEditCode::Manual);
    EXPECT_EQ(tree.LabelEdit(), 1);
}

TEST(FailureNumbers, TheTreeAndTheGridRaiseTheirOwnNumbersWithTheirTexts)
{
    Tree tree("trv");
    // One entry makes 2 the first index out of bounds, and its key "Root" is what "ROOT" collides
    // with below, since keys ignore case.
    tree.Add("", "Root", "Value");
    // Rows and columns count from 0, so in the default grid of two rows, row 2 is the first
    // invalid one. The same bad row gives 30009 when made current but 381 when used as a cell
    // index.
    Grid grid("grd");
    struct Case {
        const char* name;
        std::function<void()> call;
        int number;
        const char* description;
    } cases[] = {
        {"tree entry 2 of 1", [&] { (void)tree.entry(2); }, 35600, "Index out of bounds"},
        {"tree key missing", [&] { (void)tree.indexOf("Global"); }, 35601, "Element not found"},
        {"tree parent missing", [&] { tree.Add("Global", "Color", "x"); }, 35601, "Element not found"},
        {"tree key twice", [&] { tree.Add("", "ROOT", "x"); }, 35602, "Key is not unique in collection"},
        {"grid row", [&] { grid.setRow(2); }, 30009, "Invalid Row value"},
        {"grid col", [&] { grid.setCol(-1); }, 30010, "Invalid Col value"},
        {"grid cell", [&] { (void)grid.TextMatrix(2, 0); }, 381, "Invalid property array index"},
        {"grid row count", [&] { grid.setRows(0); }, 380, "Invalid property value"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only if the call returned normally. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const Failure& f) {
            EXPECT_EQ(f.number(), c.number) << c.name;
            EXPECT_EQ(f.description(), c.description) << c.name;
        }
    }
}

}  // namespace
}  // namespace quv::form
