/*
 * Checks how a control array grows from one template element at index 0. Load copies the template
 * into its container, addDesigned adds a member that Unload refuses to remove, and indices may
 * have gaps. The fixture's form, container and array are declared in that order because each is
 * built with a pointer into the one before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/quvtest.h"
#include "form/controlarray.h"
#include "form/form.h"
#include "form/line.h"

namespace quv::form {
namespace {

using test::failureOf;

struct Fixture {
    Form form{"QuvDiagDisplay", 7800, 5850};
    Panel canvas{"picture1", PanelKind::PictureBox, &form.root()};
    ControlArray<Line> lines{std::make_unique<Line>("LineH", &canvas)};
    Fixture()
    {
        lines(0).setVisible(false);
        lines(0).setBorderWidth(3);
        // Four different values, so that a copy that mixed up two coordinates would show: X2 must
        // come back as 3.
        lines(0).setPoints(1, 2, 3, 4);
    }
};

TEST(ControlArray, LoadCopiesTheTemplateInvisibleIntoItsContainer)
{
    Fixture f;
    int templateChanges = 0;
    f.lines(0).changed.connect([&](std::string_view) { ++templateChanges; });
    Line& l = f.lines.Load(2);
    EXPECT_EQ(l.qualifiedName(), "LineH(2)");
    EXPECT_EQ(l.parent(), &f.canvas);
    EXPECT_EQ(l.BorderWidth(), 3);
    EXPECT_EQ(l.X2(), 3);
    EXPECT_FALSE(l.Visible());
    l.setVisible(true);
    l.setX1(100);
    EXPECT_EQ(templateChanges, 0) << "the copy has handlers of its own";
    EXPECT_EQ(f.lines(0).X1(), 1);
}

TEST(ControlArray, LoadingUnloadingAndReachingFailLikeTheRuntime)
{
    Fixture f;
    f.lines.Load(1);
    struct Case {
        const char* name;
        std::function<void()> call;
        int expected;
    } cases[] = {
        {"load a loaded index", [&] { f.lines.Load(1); }, 360},
        {"load the template's index", [&] { f.lines.Load(0); }, 360},
        {"load a negative index", [&] { f.lines.Load(-1); }, 340},
        {"reach a missing index", [&] { (void)f.lines(2); }, 340},
        {"unload a missing index", [&] { f.lines.Unload(5); }, 340},
        {"unload the template", [&] { f.lines.Unload(0); }, 362},
    };
    // The cases share one array, which works because each call fails before it changes anything.
    // The count is still 2 afterwards: the template and index 1.
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.call), c.expected) << c.name;
    EXPECT_EQ(f.lines.Count(), 2);
}

TEST(ControlArray, BoundsAndIterationFollowTheIndicesWithGaps)
{
    Fixture f;
    // Loaded out of order, so that load order and index order differ. Unloading 4 drops UBound to
    // 2, and unloading 1 leaves 0 and 2 without renumbering.
    f.lines.Load(4);
    f.lines.Load(1);
    f.lines.Load(2);
    EXPECT_EQ(f.lines.UBound(), 4);
    f.lines.Unload(4);
    EXPECT_EQ(f.lines.UBound(), 2);
    f.lines.Unload(1);
    std::vector<int16_t> seen;
    for (Line& l : f.lines) seen.push_back(l.index());
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 2}));
    EXPECT_EQ(f.canvas.children().size(), 2u) << "unloaded members leave their container";
}

TEST(ControlArray, DesignedMembersStayAndAFactoryGivesFreshMembers)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    // The factory passes on only the template's name. A new member therefore has the border width
    // 7 set here, not the template's 2, and its parent has to come from the array.
    ControlArray<Line> arr(std::make_unique<Line>("lbl", &form.root()), [](const Line& e0) {
        auto l = std::make_unique<Line>(e0.name());
        l->setBorderWidth(7);
        return l;
    });
    arr(0).setBorderWidth(2);
    Line& designed = arr.addDesigned(1);
    designed.setVisible(true);
    EXPECT_EQ(designed.BorderWidth(), 7);
    EXPECT_EQ(designed.parent(), &form.root());
    EXPECT_EQ(failureOf([&] { arr.Unload(1); }), 362);
}

}  // namespace
}  // namespace quv::form
