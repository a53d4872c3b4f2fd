/*
 * Checks that a real change travels from a setter to the widget's own changed signal and to its
 * form's elementChanged, both with the property's name. It also checks that a Signal copes with
 * handlers that connect and disconnect others while it is emitting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/form.h"
#include "form/label.h"
#include "form/shape.h"
#include "form/signal.h"

namespace quv::form {
namespace {

TEST(ChangeNotification, SettersReportRealChangesOnlyToTheWidgetAndItsForm)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    Panel strip("picRobot", PanelKind::PictureBox, &form.root());
    Label label("lblRobot", &strip);
    std::vector<std::string> own, formWide;
    label.changed.connect([&](std::string_view p) { own.emplace_back(p); });
    form.elementChanged.connect([&](const Element& e, std::string_view p) { formWide.push_back(e.name() + "." + std::string(p)); });
    label.setCaption("Robot 1");
    label.setCaption("Robot 1");
    label.setLeft(30);
    label.setLeft(30);
    label.setBackColor(0xFF);
    EXPECT_EQ(own, (std::vector<std::string>{"Caption", "Left", "BackColor"}));
    EXPECT_EQ(formWide, (std::vector<std::string>{"lblRobot.Caption", "lblRobot.Left", "lblRobot.BackColor"}));
    formWide.clear();
    Shape square("shpMarkedNode");
    square.setParent(&strip);
    EXPECT_EQ(formWide, (std::vector<std::string>{"picRobot.Children"})) << "a new widget on the form";
}

TEST(Signal, HandlersMayDisconnectDuringAnEmission)
{
    Signal<int> s;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference. It holds a useful id
    // only once the second handler is connected, so emit has to come after that.
    Signal<int>::Id second = 0;
    s.connect([&](int v) {
        calls.push_back("first " + std::to_string(v));
        s.disconnect(second);
        // A handler added during an emission first runs in the next one: emit(1) logs no "late 1",
        // and emit(2) logs "late 2" once although it connects yet another.
        s.connect([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    second = s.connect([&](int v) { calls.push_back("second " + std::to_string(v)); });
    s.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    s.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "late 2"}));
}

}  // namespace
}  // namespace quv::form
