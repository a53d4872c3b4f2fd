#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"
#include "platform/inifile.h"
#include "support/failure.h"

namespace quv {
namespace {

class NodeConfig : public test::LayoutTest {};

TEST_F(NodeConfig, ANodeTypeWithoutSettingsGetsEmptyTextsAndTheBareIconNames)
{
    model(2, {15, 5});
    form().QuvDiagNode.Load(2);
    EXPECT_FALSE(layout().SetNodeConfig(2));
    const elements::QuvDiagNode& e = node(2);
    EXPECT_EQ(e.sIconPath, "");
    EXPECT_EQ(e.sIconS, "\\SM.ICO");
    EXPECT_EQ(e.sIconB, "\\BG.ICO");
    EXPECT_EQ(e.SLABEL1(), "");
    EXPECT_EQ(e.SVIS, "");
    // Nothing was read: the model's colour numbers are still those it was created with, 0, and
    // the global colours answer them as decimal text.
    EXPECT_EQ(display->circuit()->sOkColorView, "0");
}

TEST_F(NodeConfig, FailuresReachTheHost)
{
    model(2);
    // No element 2.
    try {
        display->SetNodeConfig(2);
        ADD_FAILURE() << "the missing element went unnoticed";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), errElementMissing);
    }
    // An element without a node record.
    form().QuvDiagNode.Load(3);
    try {
        display->SetNodeConfig(3);
        ADD_FAILURE() << "the missing node went unnoticed";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), errSubscript);
    }
}

TEST_F(NodeConfig, HideListsComeFromTheTypesRecordOrTheMissingValueRecord)
{
    QuvCircuit& m = model(3, {15, 10, 9});
    m.cNodeIniData.Add({"TPX", "", "", "", "1,2", ""}, "TPX");
    m.cNodeIniData.Add({"", "", "", "", "3", "x"}, std::string(kMissingValue));
    ASSERT_TRUE(layout().SetCircuit());
    // TPX hides 1 and 2; PWR and CHK fall back to the marker's record, whose list is too short
    // to hide anything.
    EXPECT_EQ(node(1).iNodeEntry()[0], 0);
    EXPECT_EQ(node(1).iNodeEntry()[1], 0);
    EXPECT_EQ(node(1).iNodeEntry()[2], -1);
    for (int16_t i = 2; i <= 3; ++i)
        for (int16_t f : node(i).iNodeEntry()) EXPECT_EQ(f, -1) << i;

    // Without either record every input counts.
    display.reset();
    QuvCircuit& bare = model(1);
    bare.cNodeIniData.Add({"PWR", "", "", "", "1,2,3", ""}, "PWR");
    ASSERT_TRUE(layout().SetCircuit());
    for (int16_t f : node(1).iNodeEntry()) EXPECT_EQ(f, -1);
}

}  // namespace
}  // namespace quv
