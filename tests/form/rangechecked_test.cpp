// Every range-checked property of the form's widgets: both ends of the valid range are taken,
// and a value outside fails with 380 (invalid property value), keeps the old value and reports
// no change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "form/formfailures.h"
#include "form/grid.h"
#include "form/label.h"
#include "form/line.h"
#include "form/panel.h"
#include "form/scrollbar.h"
#include "form/shape.h"
#include "form/timer.h"
#include "form/tree.h"

namespace quv::form {
namespace {

using test::failureOf;

// One widget of each kind, and every change any of them reports.
struct Widgets {
    // Declared before the widgets and so destroyed after them: their handlers append to it and
    // must not outlive it.
    std::vector<std::string> changes;
    Label label{"lblGraphDesc"};
    Shape shape{"shpNode"};
    Line line{"linNode"};
    Panel panel{"picRobot", PanelKind::PictureBox};
    Grid grid{"grdGlobal"};
    Tree tree{"trvConfQuv"};
    ScrollBar bar{"VScroll1", Orientation::Vertical};
    // The valid values are still -5 to 10 here, the same as for bar; only the roles of the two
    // ends are swapped.
    ScrollBar reversed{"HScroll1", Orientation::Horizontal};  // Min above Max
    Timer timer{"Timer1"};
    Widgets()
    {
        // With 4 rows and 3 columns the two directions have different limits, so a setter that
        // checked against the wrong one would be caught: FixedRows may reach 4 but FixedCols only
        // 3, Row ends at 3 and Col at 2.
        grid.setRows(4);
        grid.setCols(3);
        // Gives the Tree.Image(1) case an entry to work on, and the negative image test a parent.
        tree.Add("", "Root", "root");
        bar.setMin(-5);
        bar.setMax(10);
        reversed.setMax(-5);
        reversed.setMin(10);
        // Connected last, so the setup above leaves no records. The handlers hold this and the
        // widget's address, so a Widgets object must stay where it was built; copying or moving it
        // would leave them pointing at the old one.
        for (Element* e : std::vector<Element*>{&label, &shape, &line, &panel, &grid, &tree, &bar, &reversed, &timer})
            e->changed.connect([this, e](std::string_view p) { changes.push_back(e->name() + "." + std::string(p)); });
    }
};

// Held as double because the table below is. A double represents each int32_t exactly, so nothing
// is rounded on the way to a setter and back.
constexpr double kInt16Min = std::numeric_limits<int16_t>::min();
constexpr double kInt16Max = std::numeric_limits<int16_t>::max();
constexpr double kInt32Min = std::numeric_limits<int32_t>::min();

// Narrows a table value to the setter's parameter type. The value must lie within the range of T,
// since converting a double beyond it is undefined behaviour. That is why the refused values for
// 16-bit setters stop at kInt16Min and kInt16Max.
template <class T>
T as(double v)
{
    return static_cast<T>(v);
}

struct Case {
    const char* property;
    // The widgets come in as an argument instead of being captured, so the table can be built once
    // and each case run on a fresh set.
    std::function<void(Widgets&, double)> set;
    std::function<double(const Widgets&)> get;
    double lowest;                // the ends of the valid range (for an open end, a large value)
    double highest;
    // Where the valid range reaches the limit of the type, values can be refused on one side only:
    // SmallChange ends at 32767, so its list holds just 0, -1 and the 16-bit minimum.
    std::vector<double> outside;  // values the setter refuses
    // Rows that leave this out expect 380; only Grid.Row and Grid.Col override it.
    int32_t failure = errInvalidProperty;  // the current cell's row and column have numbers of their own
};

// Builds the table of properties with their ends and refused values. Besides the nearest
// neighbours, some rows add the extremes of the type, which would expose a check that overflows or
// narrows. FontSize has an open lower end, so 0.25 stands in for it, while 0, -0.0 and NaN are
// refused.
std::vector<Case> cases()
{
    return {
        {"Label.BackStyle", [](Widgets& w, double v) { w.label.setBackStyle(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.label.BackStyle()); }, 0, 1, {-1, 2, kInt16Min, kInt16Max}},
        {"Label.Alignment", [](Widgets& w, double v) { w.label.setAlignment(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.label.Alignment()); }, 0, 2, {-1, 3}},
        {"Label.BorderStyle", [](Widgets& w, double v) { w.label.setBorderStyle(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.label.BorderStyle()); }, 0, 1, {-1, 2}},
        {"Label.FontSize", [](Widgets& w, double v) { w.label.setFontSize(v); },
         [](const Widgets& w) { return w.label.FontSize(); }, 0.25, 72, {0, -0.0, -8.25, std::nan("")}},
        {"Shape.BackStyle", [](Widgets& w, double v) { w.shape.setBackStyle(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.shape.BackStyle()); }, 0, 1, {-1, 2}},
        {"Shape.FillStyle", [](Widgets& w, double v) { w.shape.setFillStyle(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.shape.FillStyle()); }, 0, 1, {-1, 2}},
        {"Shape.BorderStyle", [](Widgets& w, double v) { w.shape.setBorderStyle(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.shape.BorderStyle()); }, 0, 1, {-1, 2}},
        {"Shape.BorderWidth", [](Widgets& w, double v) { w.shape.setBorderWidth(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.shape.BorderWidth()); }, 1, 8192, {0, -1, 8193, kInt16Max}},
        {"Line.BorderWidth", [](Widgets& w, double v) { w.line.setBorderWidth(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.line.BorderWidth()); }, 1, 8192, {0, 8193}},
        {"Panel.BorderStyle", [](Widgets& w, double v) { w.panel.setBorderStyle(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.panel.BorderStyle()); }, 0, 1, {-1, 2}},
        {"Grid.ScrollBars", [](Widgets& w, double v) { w.grid.setScrollBars(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.grid.ScrollBars()); }, 0, 3, {-1, 4}},
        // The grid has 4 rows and 3 columns, one of each fixed.
        {"Grid.Rows", [](Widgets& w, double v) { w.grid.setRows(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.grid.Rows()); }, 1, 500, {0, -1, kInt32Min}},
        {"Grid.Cols", [](Widgets& w, double v) { w.grid.setCols(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.grid.Cols()); }, 1, 500, {0, -1, kInt32Min}},
        {"Grid.FixedRows", [](Widgets& w, double v) { w.grid.setFixedRows(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.grid.FixedRows()); }, 0, 4, {-1, 5}},
        {"Grid.FixedCols", [](Widgets& w, double v) { w.grid.setFixedCols(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.grid.FixedCols()); }, 0, 3, {-1, 4}},
        {"Grid.Row", [](Widgets& w, double v) { w.grid.setRow(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.grid.Row()); }, 0, 3, {-1, 4}, form::errGridInvalidRow},
        {"Grid.Col", [](Widgets& w, double v) { w.grid.setCol(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.grid.Col()); }, 0, 2, {-1, 3}, form::errGridInvalidCol},
        {"Grid.ColWidth(1)", [](Widgets& w, double v) { w.grid.setColWidth(1, v); },
         [](const Widgets& w) { return w.grid.ColWidth(1); }, 0, 1e6, {-1, -0.5}},
        {"Grid.RowHeight(2)", [](Widgets& w, double v) { w.grid.setRowHeight(2, v); },
         [](const Widgets& w) { return w.grid.RowHeight(2); }, 0, 1e6, {-1, -0.5}},
        {"Tree.LabelEdit", [](Widgets& w, double v) { w.tree.setLabelEdit(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.tree.LabelEdit()); }, 0, 1, {-1, 2}},
        {"Tree.Image(1)", [](Widgets& w, double v) { w.tree.setImage(1, as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.tree.entry(1).Image); }, 0, kInt16Max, {-1, kInt16Min}},
        {"ScrollBar.SmallChange", [](Widgets& w, double v) { w.bar.setSmallChange(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.bar.SmallChange()); }, 1, kInt16Max, {0, -1, kInt16Min}},
        {"ScrollBar.LargeChange", [](Widgets& w, double v) { w.bar.setLargeChange(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.bar.LargeChange()); }, 1, kInt16Max, {0, -1, kInt16Min}},
        {"ScrollBar.Value", [](Widgets& w, double v) { w.bar.setValue(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.bar.Value()); }, -5, 10, {-6, 11, kInt16Min, kInt16Max}},
        {"ScrollBar.Value, Min above Max", [](Widgets& w, double v) { w.reversed.setValue(as<int16_t>(v)); },
         [](const Widgets& w) { return double(w.reversed.Value()); }, -5, 10, {-6, 11}},
        {"Timer.Interval", [](Widgets& w, double v) { w.timer.setInterval(as<int32_t>(v)); },
         [](const Widgets& w) { return double(w.timer.Interval()); }, 0, 65535, {-1, 65536, kInt32Min}},
    };
}

TEST(RangeChecked, BothEndsAreTakenAndEveryValueOutsideFailsAndChangesNothing)
{
    for (const auto& c : cases()) {
        // A new set for each case, because some cases disturb others: Grid.Rows goes down to 1 and
        // then up to 500, after which the limits for Grid.Row and Grid.FixedRows would no longer
        // be those in the table.
        Widgets w;
        for (double v : {c.lowest, c.highest}) {
            EXPECT_EQ(failureOf([&] { c.set(w, v); }), 0) << c.property << " = " << v;
            // Exact comparison is sound here, as the ends used, 0.25 and 1e6 included, have exact
            // double values.
            EXPECT_EQ(c.get(w), v) << c.property;
        }
        for (double v : c.outside) {
            // Starts out as the highest valid value, left by the loop above. It is read again for
            // each refused value, so a setter that wrongly took one is reported once, not for the
            // values after it too.
            const double before = c.get(w);
            // Drops the changes reported while the valid ends were set, so that only a report from
            // the refused call can remain.
            w.changes.clear();
            EXPECT_EQ(failureOf([&] { c.set(w, v); }), c.failure) << c.property << " = " << v;
            EXPECT_EQ(c.get(w), before) << c.property << " = " << v << " changed the value";
            // The message is built only when the check fails, that is when the list has an
            // element, so front() is not called on an empty one.
            EXPECT_TRUE(w.changes.empty()) << c.property << " = " << v << " reported " << w.changes.front();
        }
    }
}

TEST(RangeChecked, ATreeEntryAddedWithANegativeImageFailsWith380AndIsNotAdded)
{
    Widgets w;
    w.changes.clear();
    // The parent exists and the key is new, so the image is the only reason to refuse. The check
    // has to come before the insertion, or Count would be 2.
    EXPECT_EQ(failureOf([&] { w.tree.Add("Root", "GLOBAL", "global", -1); }), errInvalidProperty);
    EXPECT_EQ(w.tree.Count(), 1);
    EXPECT_TRUE(w.changes.empty());
}

}  // namespace
}  // namespace quv::form
