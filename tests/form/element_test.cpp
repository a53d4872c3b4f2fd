#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/grid.h"
#include "form/label.h"
#include "form/panel.h"

namespace quv::form {
namespace {

// A form with a frame holding two grids, and a record of the form's notifications (declared
// first, so that it is still there when the widgets go).
struct Fixture {
    std::vector<std::string> changes;
    std::vector<const Element*> focusChanges;
    Form form{"QuvDiagDisplay", 7800, 5850};
    std::unique_ptr<Panel> frame = std::make_unique<Panel>("frmConfView", PanelKind::Frame, &form.root());
    std::unique_ptr<Grid> global = std::make_unique<Grid>("grdGlobal", frame.get());
    std::unique_ptr<Grid> node = std::make_unique<Grid>("grdNode", frame.get());
    Fixture()
    {
        form.elementChanged.connect([this](const Element& e, std::string_view p) { changes.push_back(e.name() + "." + std::string(p)); });
        form.focusChanged.connect([this](Element* e) { focusChanges.push_back(e); });
    }
};

TEST(ElementLifetime, ADestroyedWidgetLeavesItsContainer)
{
    Fixture f;
    f.global.reset();
    ASSERT_EQ(f.frame->children().size(), 1u);
    EXPECT_EQ(f.frame->children().front(), f.node.get());
    f.node.reset();
    EXPECT_TRUE(f.frame->children().empty());
}

TEST(ElementLifetime, ChildrenOutliveTheirContainerAsLooseWidgets)
{
    Fixture f;
    Label caption("lblCaption", f.global.get());
    f.frame.reset();
    EXPECT_EQ(f.global->parent(), nullptr);
    EXPECT_EQ(f.node->parent(), nullptr);
    EXPECT_EQ(f.global->form(), nullptr);
    EXPECT_EQ(f.global->qualifiedName(), "grdGlobal");
    // A loose widget keeps its own widgets, changes and reports to its own handlers only.
    EXPECT_EQ(caption.form(), nullptr);
    EXPECT_EQ(caption.parent(), f.global.get());
    std::vector<std::string> own;
    f.global->changed.connect([&](std::string_view p) { own.emplace_back(p); });
    f.changes.clear();
    f.global->setLeft(120);
    EXPECT_EQ(own, (std::vector<std::string>{"Left"}));
    EXPECT_TRUE(f.changes.empty());
    // It can be placed on the form again.
    f.global->setParent(&f.form.root());
    EXPECT_EQ(f.global->form(), &f.form);
    EXPECT_EQ(caption.form(), &f.form);
}

TEST(ElementLifetime, SetParentMovesTheWidgetOnTopOfItsNewContainerAndNotifiesBoth)
{
    Fixture f;
    Panel detail("Picture2", PanelKind::PictureBox, &f.form.root());
    Label caption("lblCaption", &detail);
    f.changes.clear();
    f.global->setParent(&detail);
    EXPECT_EQ(f.frame->children(), (std::vector<Element*>{f.node.get()}));
    EXPECT_EQ(detail.children(), (std::vector<Element*>{&caption, f.global.get()}));
    EXPECT_EQ(f.global->parent(), &detail);
    EXPECT_EQ(f.changes, (std::vector<std::string>{"frmConfView.Children", "Picture2.Children"}));

    f.changes.clear();
    f.global->setParent(&detail);
    EXPECT_TRUE(f.changes.empty()) << "the same container is no move";
    EXPECT_EQ(detail.children().size(), 2u);

    // Out of the form: the old container hears it, the form no longer holds the widget.
    f.global->setParent(nullptr);
    EXPECT_EQ(f.changes, (std::vector<std::string>{"Picture2.Children"}));
    EXPECT_EQ(detail.children(), (std::vector<Element*>{&caption}));
    EXPECT_EQ(f.global->form(), nullptr);
}

TEST(ElementLifetime, TheFocusIsDroppedWhenTheFocusedWidgetIsDestroyed)
{
    Fixture f;
    f.form.setFocus(*f.global);
    f.focusChanges.clear();
    f.global.reset();
    EXPECT_EQ(f.form.focused(), nullptr);
    EXPECT_EQ(f.focusChanges, (std::vector<const Element*>{nullptr}));
    f.form.pressKey(13);  // reaches no widget, and none that is gone

    // Another widget's end leaves the focus where it is.
    f.form.setFocus(*f.node);
    f.focusChanges.clear();
    Grid other("grdOther", &f.form.root());
    { Grid temporary("grdTemp", &f.form.root()); }
    EXPECT_EQ(f.form.focused(), f.node.get());
    EXPECT_TRUE(f.focusChanges.empty());
}

// A focused widget that leaves the form, because its container is destroyed or it is moved off
// the form, must not keep the form's focus: once it is destroyed, the form would point at freed
// memory and the next key press would use it.
TEST(ElementLifetime, TheFocusIsDroppedWhenTheFocusedWidgetLeavesTheForm)
{
    {
        Fixture f;
        f.form.setFocus(*f.global);
        f.focusChanges.clear();
        f.frame.reset();
        EXPECT_EQ(f.form.focused(), nullptr) << "the container is gone";
        EXPECT_EQ(f.focusChanges, (std::vector<const Element*>{nullptr}));
    }
    {
        Fixture f;
        f.form.setFocus(*f.node);
        f.node->setParent(nullptr);
        EXPECT_EQ(f.form.focused(), nullptr) << "moved off the form";
    }
}

}  // namespace
}  // namespace quv::form
