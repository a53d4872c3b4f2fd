/*
 * Builds the display form and checks the layout, the control arrays and the reports that the rest
 * of the control depends on. Each test owns a form through the fixture and either reads its
 * widgets directly, loads further elements of its arrays, or walks the element tree from the root.
 * Calls that nodes make to their listener are recorded as lines of text, so that content and order
 * are compared at once. The last test looks for fragments in the JSON text of the whole form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "control/displayform.h"
#include "elements/nodelistener.h"
#include "form/dump.h"

namespace quv::control {
namespace {

using test::failureOf;
using test::NoIcons;

// Turns each listener call into one line made of the call's name, the node's index and the
// argument. Both arguments come as non-const references and are left unchanged here, so recording
// does not influence what the node does next.
class Recorder : public elements::NodeListener {
public:
    std::vector<std::string> log;
    void SendError(elements::QuvDiagNode& n, int16_t& ErrNr) override
    {
        log.push_back("SendError " + std::to_string(n.index()) + " " + std::to_string(ErrNr));
    }
    void NewRobot(elements::QuvDiagNode& n, std::string& strRobo) override
    {
        log.push_back("NewRobot " + std::to_string(n.index()) + " " + strRobo);
    }
};

// Every widget of the form by qualified name; a name met twice is listed under "duplicates".
std::map<std::string, const form::Element*> widgets(const form::Form& f, std::vector<std::string>& duplicates)
{
    std::map<std::string, const form::Element*> r;
    // A lambda cannot name itself, so walk receives itself as its first argument. The explicit
    // void return type is needed because the recursive call stands in the body before a return
    // type could be deduced.
    const auto walk = [&](auto&& self, const form::Element& e) -> void {
        // emplace leaves an existing entry alone: the map keeps the first element met under a
        // name, parents before their children, and a later one only adds to the duplicates. The
        // map holds plain pointers into the form, so it must not outlive the form.
        if (!r.emplace(e.qualifiedName(), &e).second) duplicates.push_back(e.qualifiedName());
        for (const form::Element* c : e.children()) self(self, *c);
    };
    walk(walk, f.root());
    return r;
}

struct Fixture {
    // Must stay declared before the form: members are initialised in this order and destroyed in
    // reverse, so the icons exist for as long as the form does.
    NoIcons icons;
    DisplayForm form{icons};
};

TEST(DisplayForm, EveryNamedWidgetIsThereOnceInItsContainer)
{
    Fixture f;
    std::vector<std::string> duplicates;
    const auto all = widgets(f.form, duplicates);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(duplicates.empty()) << duplicates.front();
    // Pairs of a widget and the container it must lie in. An index in brackets is part of the
    // name, and a widget inside a node carries the node's name before a dot.
    const std::pair<const char*, const char*> placed[] = {
        {"picContainer", "QuvDiagDisplay"}, {"picture1", "picContainer"},     {"picRobot", "picture1"},
        {"lblRobot", "picRobot"},           {"picNodeNr", "picture1"},        {"LblNodeNr", "picNodeNr"},
        {"QuvDiagNode(0)", "picture1"},     {"LineH(0)", "picture1"},         {"LineV(0)", "picture1"},
        {"VScroll1", "picContainer"},       {"HScroll1", "picContainer"},     {"shpDummy", "picContainer"},
        {"Label1", "picContainer"},         {"Picture2", "QuvDiagDisplay"},   {"txtDesc", "Picture2"},
        {"lblStateRobot", "Picture2"},      {"lblStateNodeNr", "Picture2"},   {"frmConfView", "Picture2"},
        {"lblShow", "frmConfView"},         {"lblGridGlobal", "frmConfView"}, {"grdGlobal", "frmConfView"},
        {"shpErrLed(0)", "frmConfView"},    {"Line1", "frmConfView"},         {"lblGridNode", "frmConfView"},
        {"lblNodeL1", "frmConfView"},       {"grdNode", "frmConfView"},       {"trvConfQuv", "frmConfView"},
        {"txtEditBox", "frmConfView"},      {"frmDescript", "frmConfView"},   {"lblCaption", "frmDescript"},
        {"lblState", "frmDescript"},        {"lblComment", "frmDescript"},    {"Picture3", "QuvDiagDisplay"},
        {"frmGraphDesc", "Picture3"},       {"shpMarkedNode", "frmGraphDesc"}, {"shpNodeNotReady", "frmGraphDesc"},
        {"shpNodeErrror", "frmGraphDesc"},  {"shpNodeReady", "frmGraphDesc"}, {"lblGraphDesc(3)", "frmGraphDesc"},
        {"frmStateDesc", "Picture3"},       {"shpStateLed", "frmStateDesc"},  {"shpStateNotRelevant", "frmStateDesc"},
        {"lblStateDesc(1)", "frmStateDesc"}, {"Timer1", "QuvDiagDisplay"},
        {"QuvDiagNode(0).QuvDiagState", "QuvDiagNode(0)"},
    };
    for (const auto& [name, container] : placed) {
        auto it = all.find(name);
        // This check and the next one abort the test, because the lines after them dereference the
        // iterator and the parent.
        ASSERT_NE(it, all.end()) << name;
        ASSERT_NE(it->second->parent(), nullptr) << name;
        EXPECT_EQ(it->second->parent()->qualifiedName(), container) << name;
    }
}

TEST(DisplayForm, DesignValuesTheViewsRelyOn)
{
    Fixture f;
    DisplayForm& d = f.form;
    // The figures fit together, so change them together. Picture3 ends at the form's lower edge,
    // 5475 + 375 = 5850. VScroll1 ends at the right edge, 7545 + 255 = 7800, and HScroll1 at the
    // bottom of picContainer, 5160 + 255 = 5415.
    struct Case {
        const form::Element* e;
        double left, top, width, height;
        bool visible;
    } cases[] = {
        {&d.root(), 0, 0, 7800, 5850, true},
        {&d.picContainer, 0, 0, 7800, 5415, true},
        {&d.picRobot, 2500, 40, 1400, 285, true},
        {&d.picNodeNr, 4000, 40, 1400, 285, true},
        {&d.Picture2, 0, 7800, 7800, 5400, true},  // parked below the visible area
        {&d.txtDesc, 150, 300, 3800, 2500, true},
        {&d.frmConfView, 4000, 0, 3800, 5400, true},
        {&d.lblShow, 300, 315, 3105, 300, true},
        {&d.frmDescript, 150, 3500, 3250, 1200, true},
        {&d.lblCaption, 90, 240, 3000, 495, true},
        {&d.lblState, 90, 510, 3000, 240, true},
        {&d.lblComment, 90, 750, 3000, 300, true},
        {&d.shpErrLed(0), 350, 1030, 210, 225, false},
        {&d.Picture3, 0, 5475, 7800, 375, true},
        {&d.frmStateDesc, -90, 15, 7800, 350, false},
        {&d.shpStateLed, 225, 45, 210, 225, true},
        {&d.lblStateDesc(0), 435, 60, 2025, 225, true},
        {&d.shpStateNotRelevant, 2775, 45, 210, 210, true},
        {&d.lblStateDesc(1), 3015, 45, 2715, 225, true},
        {&d.VScroll1, 7545, 0, 255, 5130, false},
        {&d.HScroll1, 0, 5160, 7515, 255, false},
        {&d.trvConfQuv, 400, 800, 3000, 4300, false},
    };
    for (const auto& c : cases) {
        const std::string n = c.e->qualifiedName();
        EXPECT_EQ(c.e->Left(), c.left) << n;
        EXPECT_EQ(c.e->Top(), c.top) << n;
        EXPECT_EQ(c.e->Width(), c.width) << n;
        EXPECT_EQ(c.e->Height(), c.height) << n;
        EXPECT_EQ(c.e->Visible(), c.visible) << n;
    }
    EXPECT_EQ(d.Picture3.BackColor(), 0xC0C0C0);
    EXPECT_EQ(d.shpStateNotRelevant.BackColor(), 0xC0C0C0);
    EXPECT_EQ(d.Label1.Caption(), "New View.....");
    EXPECT_EQ(d.VScroll1.Min(), 1);
    EXPECT_EQ(d.VScroll1.Max(), 100);
    EXPECT_EQ(d.HScroll1.Min(), 0);
    EXPECT_EQ(d.HScroll1.Max(), 100);
    EXPECT_EQ(d.grdGlobal.Cols(), 2);
    EXPECT_EQ(d.grdGlobal.FixedCols(), 1);
    EXPECT_EQ(d.grdGlobal.ColWidth(0), 1850);
    EXPECT_EQ(d.grdGlobal.ColWidth(1), 1000);
    EXPECT_EQ(d.grdGlobal.ScrollBars(), 2);
    EXPECT_TRUE(d.lblCaption.FontBold());
    EXPECT_EQ(d.lblCaption.FontSize(), 8.25);
    EXPECT_EQ(d.Timer1.Interval(), 200);
    EXPECT_FALSE(d.Timer1.Enabled());
    const std::vector<std::string> legend = {"QuvDiagMarkedNode", "QuvDiagNodeNotReady", "QuvDiagNodeError", "QuvDiagNodeReady"};
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(d.lblGraphDesc(i).Caption(), legend[static_cast<std::size_t>(i)]);
    EXPECT_EQ(d.lblStateDesc(0).Caption(), "QuvDiagInputNotReady");
    EXPECT_EQ(d.lblStateDesc(1).Caption(), "QuvDiagInputNotRelevant");
    EXPECT_EQ(failureOf([&] { d.lblGraphDesc.Unload(2); }), 362) << "legend labels are designed, not loaded";
    // The array counts from 0, so swatch n is entry n - 1. The colours keep red in the lowest
    // byte: 0x0000FF is pure red, and 0xFFFF00 is blue plus green, which gives cyan.
    EXPECT_EQ(DisplayForm::colorlist[2], 0x0000FF) << "swatch 3 is red";
    EXPECT_EQ(DisplayForm::colorlist[13], 0x0040C0) << "swatch 14 is dark orange, as the tiles of number 13";
    EXPECT_EQ(DisplayForm::colorlist[15], 0xFFFF00) << "swatch 16 is cyan, as the tiles of number 15";
}

TEST(DisplayForm, LoadedNodesShowTheirIndicatorAsTheSwitchStoodAndReportToTheListener)
{
    Fixture f;
    DisplayForm& d = f.form;
    Recorder events;
    bool graphState = true;
    // The lambda captures the variable by reference, so later assignments to graphState act like
    // turning the switch while the form is in use.
    d.setGraphStateSource([&] { return graphState; });
    // The template is sized before the first Load because loaded nodes take their size from it;
    // node 2 is checked for the height 1830 below.
    d.QuvDiagNode(0).setGeometry(0, 0, 1400, 1830);
    elements::QuvDiagNode& one = d.QuvDiagNode.Load(1);
    graphState = false;
    elements::QuvDiagNode& two = d.QuvDiagNode.Load(2);
    // Whether the indicator shows is fixed at loading; the switch itself is asked at every use.
    EXPECT_TRUE(one.stateIndicator().Visible());
    EXPECT_FALSE(two.stateIndicator().Visible());
    EXPECT_FALSE(one.graphState());
    graphState = true;
    EXPECT_TRUE(two.graphState());
    graphState = false;
    EXPECT_EQ(two.Height(), 1830) << "the template's size";
    EXPECT_EQ(two.Shape1.BackColor(), 0xFFFF00) << "otherwise the initial state";
    EXPECT_FALSE(two.Visible());
    EXPECT_EQ(two.parent(), &d.picture1);

    // The listener is set after nodes 1 and 2 were loaded and before node 3, so the log shows that
    // it reaches nodes loaded on either side of the call.
    d.setNodeListener(&events);
    one.strRobot = "R1";
    one.setbMarked(true);
    // The path names no icon file, so SetIcon returns false and the listener gets error number 1
    // for node 2.
    two.sIconS = "/no/such/SM.ICO";
    EXPECT_FALSE(two.SetIcon());
    elements::QuvDiagNode& three = d.QuvDiagNode.Load(3);
    three.setbMarked(false);
    // Nothing follows the space in the last entry because node 3 was never given a strRobot.
    EXPECT_EQ(events.log, (std::vector<std::string>{"NewRobot 1 R1", "SendError 2 1", "NewRobot 3 "}));
}

TEST(DisplayForm, LinesLieBeneathTheNodesAndTheStripsAboveThem)
{
    Fixture f;
    DisplayForm& d = f.form;
    // Lines and nodes are loaded in turn on purpose. LineV(1) comes last and must still end up
    // beneath node 1, which appending in loading order would not give.
    d.QuvDiagNode.Load(1);
    d.LineH.Load(1);
    d.QuvDiagNode.Load(2);
    d.LineV.Load(1);
    const auto& order = d.picture1.children();
    // A position in the list of children stands for the stacking order, where a smaller index lies
    // further down.
    const auto pos = [&](const form::Element& e) { return std::find(order.begin(), order.end(), &e) - order.begin(); };
    EXPECT_LT(pos(d.LineH(1)), pos(d.QuvDiagNode(1)));
    EXPECT_LT(pos(d.LineV(1)), pos(d.QuvDiagNode(1)));
    EXPECT_GT(pos(d.picRobot), pos(d.QuvDiagNode(2)));
    EXPECT_GT(pos(d.picNodeNr), pos(d.QuvDiagNode(2)));
    EXPECT_EQ(d.LineH(1).BorderWidth(), 3);
}

TEST(DisplayForm, TheDumpNamesTheLampsOfEachNodeAndTheLedCopies)
{
    Fixture f;
    DisplayForm& d = f.form;
    d.setGraphStateSource([] { return true; });
    elements::QuvDiagNode& n = d.QuvDiagNode.Load(1);
    n.VisStates()->Add("BS", "BS");
    n.SetVisState();
    // The copies are spaced 240 apart from the template's top of 1030, so copy 12 lies at 1030 +
    // 240 * 11 = 3670, the value looked for in the dump.
    for (int16_t k = 1; k <= 12; ++k) d.shpErrLed.Load(k).setTop(1030 + 240.0 * (k - 1));
    d.grdGlobal.setVisible(true);
    d.Picture2.setTop(0);
    d.setFocus(d.grdGlobal);
    const std::string dump = form::dumpForm(d);
    // These are literal pieces of the dump, so the order of the keys counts as well as their
    // values. The closing brace in the last piece requires focus to be the final entry of its
    // object.
    for (const char* name : {"\"QuvDiagNode(1).QuvDiagState.lblVisState(1)\":{\"Kind\":\"Label\"", "\"QuvDiagNode(1).Shape1\":",
                             "\"shpErrLed(12)\":{\"Kind\":\"Shape\",\"Left\":350,\"Top\":3670,\"Width\":210,\"Height\":225,\"Visible\":false",
                             "\"QuvDiagNode(1)\":{\"Kind\":\"UserControl\"", "\"iNodeEntry\":[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]",
                             "\"VisStates\":[\"BS\"],\"NodeStates\":[],\"iIsError\":0", "\"focus\":\"grdGlobal\"}"})
        EXPECT_NE(dump.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace quv::control
