#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "control/displayform.h"
#include "platform/logger.h"
#include "shell_fixture.h"
#include "support/failure.h"

namespace quv {
namespace {

using test::failureOf;

class Display : public test::ShellTest {};

TEST_F(Display, ConstructionLeavesTheDisplayIdleWithoutModel)
{
    make();
    EXPECT_FALSE(display->bIsRun());
    EXPECT_FALSE(display->bCircuitBuilt());
    EXPECT_EQ(display->circuit(), nullptr);
    EXPECT_EQ(display->form().trvConfQuv.ImageList(), "colorlist");
    EXPECT_EQ(timer().Interval(), 200);
    // The interval is already set, but the timer stays off until a start enables it, so the tick
    // fires nothing.
    EXPECT_FALSE(loop.tick(timer()));
    EXPECT_TRUE(host.events.empty());
}

TEST_F(Display, KeepsItsSizeWhateverTheHostGives)
{
    struct Size {
        double width, height;
    };
    // Zero, tiny, one unit to either side of a pair, oversized and negative: no value may slip
    // through as acceptable.
    const Size sizes[] = {{0, 0}, {1, 1}, {7800, 5850}, {7801, 5849}, {20000, 20000}, {-15, 3000}};
    make();
    // The design size, as a freshly built form has it.
    test::NoIcons noIcons;
    const control::DisplayForm designed(noIcons);
    const double width = designed.root().Width(), height = designed.root().Height();
    form::Panel& root = display->form().root();
    for (const auto& s : sizes) {
        display->resize(s.width, s.height);
        EXPECT_EQ(root.Width(), width) << s.width << " x " << s.height;
        EXPECT_EQ(root.Height(), height) << s.width << " x " << s.height;
        // Also when the size is written past the control, as a container's layout does.
        root.setWidth(s.width);
        root.setHeight(s.height);
        EXPECT_EQ(root.Width(), width) << s.width << " x " << s.height;
        EXPECT_EQ(root.Height(), height) << s.width << " x " << s.height;
    }
}

TEST_F(Display, DestructionShutsTheDriverDownAndEndsTheLog)
{
    logOn();
    healthyDriver(test::readyNodes(2));
    make().InitQuv(false);
    // Set only after the start, so that the failure can strike nowhere but in the shut-down; the
    // zero count below ties the later 1 to the destruction.
    driver.deInitFailure = Failure(errInternal, "driver gone");
    ASSERT_EQ(driver.deInitCalls, 0);
    EXPECT_NO_THROW(display.reset());
    EXPECT_EQ(driver.deInitCalls, 1);
    // The shut-down failure is the model's to log; the control goes on to its last line.
    EXPECT_EQ(logCount(" QuvCircuit.DiagInit :driver gone"), 1u);
    EXPECT_EQ(logCount("QuvDiagDisplay logging end"), 1u);
}

TEST_F(Display, DestructionWithoutModelTouchesNothing)
{
    inst.createLogFile();
    make();
    display.reset();
    EXPECT_EQ(driver.deInitCalls, 0);
    // Logging is decided by InitQuv, which never ran.
    EXPECT_EQ(inst.logText(), "");
}

TEST_F(Display, AnyAccessToTheLoggerCreatesItAndTheHostMayReplaceIt)
{
    inst.createLogFile();
    make();
    // Has to be asked before the first logger() call, because that call creates the logger.
    EXPECT_FALSE(display->context().hasLogger());
    const auto first = display->logger();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(display->logger(), first);
    // Creation writes the date line (no " : ") when the file exists.
    EXPECT_FALSE(inst.logText().empty());
    EXPECT_EQ(inst.logText().find(" : "), std::string::npos);

    auto replacement = std::make_shared<cLogger>();
    display->setLogger(replacement);
    // No start runs here to switch logging on, so the test sets the global flag itself.
    QuvGlobal().bLogOn = true;
    display->context().log("via the replacement");
    EXPECT_EQ(display->logger(), replacement);
    EXPECT_EQ(logCount("via the replacement"), 1u);
}

TEST_F(Display, WritingViewTypeZeroTakesTheConfigurationGridsOutOfTheTabOrder)
{
    make();
    auto& f = display->form();
    // Both start as true, so a later false can only come from writing view type 0.
    f.grdGlobal.setTabStop(true);
    f.grdNode.setTabStop(true);
    display->setiViewType(2);
    EXPECT_TRUE(f.grdGlobal.TabStop());
    EXPECT_TRUE(f.grdNode.TabStop());
    display->setiViewType(0);
    EXPECT_EQ(display->iViewType(), 0);
    EXPECT_FALSE(f.grdGlobal.TabStop());
    EXPECT_FALSE(f.grdNode.TabStop());
}

TEST_F(Display, AReleasedErrorListIsReadAsANewEmptyOne)
{
    make();
    auto list = display->cErrColl();
    list->Add("kept by the host");
    EXPECT_EQ(display->cErrColl(), list);
    // The local list keeps the old object alive, so the new one cannot reuse its address and pass
    // for it.
    display->setcErrColl(nullptr);
    const auto fresh = display->cErrColl();
    EXPECT_NE(fresh, list);
    EXPECT_TRUE(fresh->empty());
    EXPECT_EQ(display->cErrColl(), fresh);
}

TEST_F(Display, LookupFailuresReachTheHost)
{
    make();
    EXPECT_EQ(display->QuvGetDBString("QuvDiagNodeReady"), "T(QuvDiagNodeReady)");
    EXPECT_EQ(display->QuvGetDBString("QuvConfNodeERR|7"), "T(QuvConfNodeERR|7)");
    // Without a library the lookup throws to its caller, whereas InitQuv logs a failed legend
    // caption and carries on.
    setLanguageLibrary(nullptr);
    EXPECT_EQ(failureOf([&] { display->QuvGetDBString("QuvDiagNodeReady"); }), errDllLoad);
}

// The host's configuration operations reach the configuration view; a save that cannot write
// reports through the display's error channel.
TEST_F(Display, ConfigurationOperationsGoToTheConfigurationView)
{
    const char* ini = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";
    inst.writeFile(ini, "[GLOBAL]\nOKCOLOR=3\nERRCOLOR=2\nNRCOLOR=5\nICONPATH=x\nShowHideState=FALSE\n"
                        "[NodeTypeOPT]\nICON=OPT\nLABEL1=a\nLABEL2=b\nNOTE=c\nHIDE=5\nVISSTATE=EN\n");
    simulationFile(2);
    make();
    display->InitQuv(true);
    display->SaveConf();  // no tree yet: writes nothing and reads the file
    host.events.clear();
    display->ShowConf();
    EXPECT_EQ(host.events, std::vector<std::string>{"ConfView"});
    EXPECT_EQ(display->iViewType(), 1);
    form::Tree& tree = display->form().trvConfQuv;
    EXPECT_NE(tree.find("LABEL1_OPT_VAL"), 0);
    int16_t down = -1;
    display->ChangeNode(down);
    EXPECT_EQ(tree.entry(tree.SelectedItem()).Key, "Global");
    tree.setSelectedItem(tree.indexOf("LABEL1_OPT_VAL"));
    EXPECT_FALSE(display->EditNode());
    EXPECT_EQ(tree.editing(), tree.indexOf("LABEL1_OPT_VAL"));
    tree.EndLabelEdit("edited");

    std::filesystem::permissions(inst.native(ini), std::filesystem::perms(0444));
    host.events.clear();
    display->SaveConf();
    std::filesystem::permissions(inst.native(ini), std::filesystem::perms(0644));
    EXPECT_EQ(host.events, std::vector<std::string>{"QuvDiagError"});
    const auto list = display->cErrColl();
    ASSERT_GE(list->Count(), 1);
    // No node's report: the row names the file and the reason, as the outcome does.
    const std::string path = inst.native(ini).string();
    EXPECT_EQ(list->Item(list->Count()), "T(QuvConfSaveERR|" + path + ") T(QuvConfSaveReadOnly)");
    EXPECT_EQ(display->saveOutcome().result, config::SaveResult::NotSaved);
    EXPECT_EQ(display->saveOutcome().path, path);
    EXPECT_EQ(display->saveOutcome().reason, "T(QuvConfSaveReadOnly)");
    EXPECT_EQ(display->circuit()->GetConfData("NODE", "LABEL1", "OPT"), "a");
}

TEST_F(Display, TheDetailViewsBeforeInitQuv)
{
    // The model is still null for both calls, since InitQuv would create it.
    make();
    // The state view passes its failure on; the error view logs its failures and goes on.
    EXPECT_EQ(failureOf([&] { display->ShowState(); }), errObjectNotSet);
    EXPECT_NO_THROW(display->ShowErr());
    EXPECT_EQ(display->iViewType(), 3);
}

}  // namespace
}  // namespace quv
