/*
 * Checks what CloseView does to a running display control: the widgets it resets, the event it
 * raises to the host, and the poll and refresh that may follow. The fixture's driver and host
 * stand on either side of the control, so a test sees driver reads, host events and log lines. The
 * host handler runs inside CloseView and can change the view type, and the type found after it
 * decides about the refresh.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/displayform.h"
#include "form/dump.h"
#include "shell_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

class ViewClosing : public test::ShellTest {
protected:
    // Leaves a control started on two ready nodes. The driver is prepared before InitQuv, and the
    // events are cleared last so that a test sees only those raised by its own calls.
    void running()
    {
        logOn();
        healthyDriver(test::readyNodes(2));
        make().InitQuv(false);
        host.events.clear();
    }
    // A refresh derives the operating mode anew: both channels of the ready selector node
    // agree, so a mode left from before becomes 0.
    void modeFromBefore()
    {
        display->circuit()->iOpModeHDW = 15;
        display->circuit()->iOPMode = 5;
    }
    // Tells whether a refresh ran, not how many. It needs modeFromBefore() first: the 5 set there
    // stays until a refresh turns it into 0.
    int refreshes() { return display->circuit()->iOPMode == 0 ? 1 : 0; }
};

TEST_F(ViewClosing, BringsTheCircuitViewBack)
{
    running();
    auto& f = display->form();
    f.grdGlobal.setTabStop(true);
    f.grdNode.setTabStop(true);
    f.trvConfQuv.setTabStop(true);
    f.Picture2.setTop(0);
    f.Picture3.setVisible(false);
    f.lblState.setVisible(false);
    f.frmStateDesc.setVisible(true);
    f.frmGraphDesc.setVisible(false);
    f.picRobot.setLeft(100);
    f.picRobot.setTop(900);

    display->CloseView();
    // The circuit view takes the detail views' widgets out of the tab order; everything else is
    // back as the form was designed, as a freshly built form has it.
    EXPECT_FALSE(f.grdGlobal.TabStop());
    EXPECT_FALSE(f.grdNode.TabStop());
    EXPECT_FALSE(f.trvConfQuv.TabStop());
    test::NoIcons noIcons;
    control::DisplayForm designed(noIcons);
    // The dumps below compare whole elements, so the one intended difference from the design, the
    // cleared tab stops, is applied to the fresh form too.
    for (form::Element* e : std::vector<form::Element*>{&designed.grdGlobal, &designed.grdNode, &designed.trvConfQuv})
        e->setTabStop(false);
    const std::pair<const form::Element*, const form::Element*> widgets[] = {
        {&f.grdGlobal, &designed.grdGlobal},       {&f.grdNode, &designed.grdNode},
        {&f.trvConfQuv, &designed.trvConfQuv},     {&f.Picture2, &designed.Picture2},
        {&f.Picture3, &designed.Picture3},         {&f.lblState, &designed.lblState},
        {&f.frmStateDesc, &designed.frmStateDesc}, {&f.frmGraphDesc, &designed.frmGraphDesc},
        {&f.picRobot, &designed.picRobot},
    };
    for (const auto& [shown, design] : widgets) EXPECT_EQ(form::dumpElement(*shown), form::dumpElement(*design)) << shown->name();
}

TEST_F(ViewClosing, TheHostsViewTypeDecidesWhetherTheCircuitIsRefreshedAtOnce)
{
    struct Case {
        const char* what;
        int16_t open;                   // the view type when CloseView is called
        std::optional<int16_t> chosen;  // what the host's handler writes, nullopt: nothing
        int refreshes;
        int16_t after;
    };
    // The type left after the handler counts, not the one at the call: opened at 2 with 0 written,
    // one refresh follows; opened at 1 with 2 written, none does and 2 stays.
    const Case cases[] = {
        {"state view, host writes 0", 2, 0, 1, 0},
        {"error view, host writes 0", 3, 0, 1, 0},
        {"state view, host leaves it", 2, std::nullopt, 0, 2},
        {"configuration view, host writes 2", 1, 2, 0, 2},
        {"circuit view, host leaves it", 0, std::nullopt, 1, 0},
    };
    for (const auto& c : cases) {
        running();
        // Set after running(), so that a mode of 0 found later comes from CloseView and not from
        // the start.
        modeFromBefore();
        display->setiViewType(c.open);
        host.onCloseView = [&](int16_t&) {
            if (c.chosen) display->setiViewType(*c.chosen);
        };
        // Taken after InitQuv, so the difference below holds only the reads made by CloseView.
        const auto reads = driver.readCounts.size();
        display->CloseView();
        // The event carries the type from before the handler's change: the first case gives
        // "CloseView 2" although the type ends as 0.
        EXPECT_EQ(host.events, std::vector<std::string>{"CloseView " + std::to_string(c.open)}) << c.what;
        EXPECT_EQ(refreshes(), c.refreshes) << c.what;
        EXPECT_EQ(display->iViewType(), c.after) << c.what;
        // The refresh follows a poll of its own, counted as new data whatever it read.
        EXPECT_EQ(driver.readCounts.size() - reads, static_cast<std::size_t>(c.refreshes)) << c.what;
        EXPECT_EQ(display->bNewData(), c.refreshes == 1) << c.what;
        EXPECT_EQ(logCount(" QuvDisplayOCX.CloseView"), 1u) << c.what;
        // Without this the next case would also count this case's log line and find more than one.
        inst.removeLogFile();
    }
}

TEST_F(ViewClosing, FailuresAfterTheEventAreLoggedNotPassedOn)
{
    struct Case {
        const char* what;
        bool withModel;
        std::function<void(int16_t&)> handler;
        std::string logged;
    };
    // The description follows the operation's name with no separator, hence "CloseViewhandler
    // broke".
    const Case cases[] = {
        {"host handler fails", true, [](int16_t&) { throw Failure(errInvalidCall, "handler broke"); },
         " QuvDisplayOCX.CloseViewhandler broke"},
        {"no model to poll", false, [](int16_t&) {}, " QuvDisplayOCX.CloseView" + standardDescription(errObjectNotSet)},
    };
    for (const auto& c : cases) {
        logOn();
        make();
        // Without InitQuv the control has no model, so the handler succeeds and the failure comes
        // from the step after the event.
        if (c.withModel) {
            healthyDriver(test::readyNodes(1));
            display->InitQuv(false);
        }
        host.onCloseView = c.handler;
        EXPECT_NO_THROW(display->CloseView()) << c.what;
        EXPECT_EQ(logCount(c.logged), 1u) << c.what;
        inst.removeLogFile();
    }
}

}  // namespace
}  // namespace quv
