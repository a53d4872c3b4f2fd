/*
 * Checks how a form passes its focus between widgets. setFocus refuses with failure 5 a widget
 * that is hidden, disabled, unable to take the focus or on no form, and a hidden or disabled
 * container counts as well. A successful move raises lostFocus on the old widget before gotFocus
 * on the new one, and focusNext walks the eligible widgets by TabIndex.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quvtest.h"
#include "form/controlarray.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/label.h"
#include "form/textbox.h"

namespace quv::form {
namespace {

using test::failureOf;

// Both grids sit in frame and desc sits beside it in detail, so hiding frame rules out the grids
// but leaves the text box reachable.
struct Fixture {
    Form form{"QuvDiagDisplay", 7800, 5850};
    Panel detail{"Picture2", PanelKind::PictureBox, &form.root()};
    Panel frame{"frmConfView", PanelKind::Frame, &detail};
    Grid global{"grdGlobal", &frame};
    Grid node{"grdNode", &frame};
    TextBox desc{"txtDesc", &detail};
    Label caption{"lblCaption", &frame};
    std::vector<std::string> log;
    Fixture()
    {
        for (Element* e : std::vector<Element*>{&global, &node, &desc}) {
            // The pointer e is captured by value because the handler runs long after the loop
            // variable is gone.
            e->gotFocus.connect([this, e] { log.push_back("got " + e->name()); });
            e->lostFocus.connect([this, e] { log.push_back("lost " + e->name()); });
        }
    }
};

TEST(Focus, OnlyAShownEnabledFocusableWidgetOfTheFormTakesIt)
{
    struct Case {
        const char* name;
        std::function<Element&(Fixture&)> prepare;
        int expected;
    } cases[] = {
        {"a grid", [](Fixture& f) -> Element& { return f.global; }, 0},
        {"a hidden grid", [](Fixture& f) -> Element& { f.global.setVisible(false); return f.global; }, 5},
        {"inside a hidden frame", [](Fixture& f) -> Element& { f.frame.setVisible(false); return f.global; }, 5},
        {"inside a disabled panel", [](Fixture& f) -> Element& { f.detail.setEnabled(false); return f.node; }, 5},
        {"a label", [](Fixture& f) -> Element& { return f.caption; }, 5},
    };
    for (const auto& c : cases) {
        // Each case gets its own fixture, since a widget hidden for one case would stay hidden for
        // the next.
        Fixture f;
        Element& e = c.prepare(f);
        EXPECT_EQ(failureOf([&] { f.form.setFocus(e); }), c.expected) << c.name;
        EXPECT_EQ(f.form.focused(), c.expected == 0 ? &e : nullptr) << c.name;
    }
    Fixture f;
    Grid loose("grdLoose");
    EXPECT_EQ(failureOf([&] { f.form.setFocus(loose); }), 5) << "a widget of no form";
}

TEST(Focus, AGotFocusHandlerMayPassTheFocusOn)
{
    Fixture f;
    // Connected after the logging handler, so "got txtDesc" is logged before the nested setFocus
    // runs. The outer call must not put the focus back on desc when it returns.
    f.desc.gotFocus.connect([&] { f.form.setFocus(f.global); });
    f.form.setFocus(f.node);
    f.form.setFocus(f.desc);
    EXPECT_EQ(f.form.focused(), &f.global);
    EXPECT_EQ(f.log, (std::vector<std::string>{"got grdNode", "lost grdNode", "got txtDesc", "lost txtDesc", "got grdGlobal"}));
    f.log.clear();
    f.form.setFocus(f.global);
    EXPECT_TRUE(f.log.empty()) << "focusing the focused widget again is no change";
}

TEST(Focus, AFocusedWidgetThatGoesAwayTakesTheFocusWithIt)
{
    Fixture f;
    ControlArray<Grid> grids(std::make_unique<Grid>("grdExtra", &f.frame));
    Grid& g = grids.Load(1);
    // A loaded member starts hidden, and setFocus would refuse it.
    g.setVisible(true);
    f.form.setFocus(g);
    grids.Unload(1);
    EXPECT_EQ(f.form.focused(), nullptr);
}

TEST(Focus, TabOrderFollowsTabIndexAndSkipsWhatCannotTakeTheFocus)
{
    Fixture f;
    f.desc.setTabIndex(0);
    f.global.setTabIndex(1);
    f.node.setTabIndex(2);
    // Without its tab stop, node is passed over despite its TabIndex of 2, so the third step wraps
    // from grdGlobal to txtDesc.
    f.node.setTabStop(false);
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) order.push_back(f.form.focusNext()->name());
    EXPECT_EQ(order, (std::vector<std::string>{"txtDesc", "grdGlobal", "txtDesc"}));
    EXPECT_EQ(f.form.focusNext(true)->name(), "grdGlobal");
    f.frame.setVisible(false);
    EXPECT_EQ(f.form.focusNext()->name(), "txtDesc");
    // Now no widget is eligible and focusNext returns null, so a caller has to test the result
    // before using it.
    f.desc.setVisible(false);
    EXPECT_EQ(f.form.focusNext(), nullptr);
}

}  // namespace
}  // namespace quv::form
