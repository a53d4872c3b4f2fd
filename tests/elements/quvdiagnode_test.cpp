/*
 * Checks a diagnosis node as a whole: its starting look, hide lists, size modes, marking, lamps
 * and icon. The fixture builds the node with a fake icon loader and a recording listener, so the
 * tests see which paths it asks for and which events it raises. For lamps the order is to add keys
 * to VisStates, call SetVisState to create the lamps, hand over the node states, and then refresh
 * or mark the node. Marking picks a colour from the error state, repaints the panel and labels,
 * and reports the robot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/quvtest.h"
#include "elements/iconloader.h"
#include "elements/nodelistener.h"
#include "elements/quvdiagnode.h"

namespace quv::elements {
namespace {

using test::failureOf;

constexpr form::Color okColour = 0x00FF00;
constexpr form::Color nrColour = 0x00FFFF;
constexpr form::Color errColour = 0x0000FF;
// This equals errColour, so an untouched lamp looks like one in error. A test for an untouched
// lamp therefore has to refresh with okColour, which would show at once.
constexpr form::Color lampTemplateColour = 0x0000FF;

// Answers from a set of paths instead of the disk and logs each request, so a test can also prove
// that a path was not tried.
class FakeIcons : public IconLoader {
public:
    std::set<std::string> readable;
    std::vector<std::string> asked;
    bool load(const std::string& path) override
    {
        asked.push_back(path);
        return readable.contains(path);
    }
};

// Copies the values out of the events in the order they arrive, so both the number of events and
// their contents can be compared.
class Recorder : public NodeListener {
public:
    std::vector<int16_t> errors;
    std::vector<std::string> robots;
    void SendError(QuvDiagNode&, int16_t& ErrNr) override { errors.push_back(ErrNr); }
    void NewRobot(QuvDiagNode&, std::string& strRobo) override { robots.push_back(strRobo); }
};

// The node is given the icon loader and the listener from this struct. They are declared before it
// so that they are constructed first and destroyed last; keep that order.
struct Fixture {
    FakeIcons icons;
    Recorder events;
    QuvDiagNode node;
    explicit Fixture(bool graphState = false) : node("QuvDiagNode", [graphState] { return graphState; }, icons, &events)
    {
        node.setiErrColor(errColour);
        node.iOKColor = okColour;
        node.iNRColor = nrColour;
    }
};

// Adds the values without keys, so a state is known by its position alone, counted from 1.
std::shared_ptr<Collection<bool>> states(std::initializer_list<bool> values)
{
    auto c = std::make_shared<Collection<bool>>();
    for (bool v : values) c->Add(v);
    return c;
}

// Lists the positions whose flag is 0, counted from 1 although the array starts at 0. With flags 2
// and 8 of the array at 0 the result is "3,9"; an empty string means that nothing is hidden.
std::string hidden(const NodeEntryFlags& f)
{
    std::string r;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i] == 0) r += (r.empty() ? "" : ",") + std::to_string(i + 1);
    return r;
}

TEST(QuvDiagNode, AFreshElement)
{
    // The graph state decides whether the indicator is visible; the other starting values must be
    // the same for both settings.
    for (bool graphState : {false, true}) {
        Fixture f(graphState);
        EXPECT_EQ(hidden(f.node.iNodeEntry()), "");
        // A shown entry holds -1, not 1, so code that compares a flag with 1 would take it for
        // hidden.
        EXPECT_EQ(f.node.iNodeEntry()[0], -1);
        EXPECT_EQ(f.node.VisStates()->Count(), 0);
        EXPECT_EQ(f.node.NodeStates()->Count(), 0);
        EXPECT_EQ(f.node.BackColor(), 0xFFFF00);
        EXPECT_EQ(f.node.Shape1.BackColor(), 0xFFFF00);
        EXPECT_EQ(f.node.Width(), 1400);
        EXPECT_EQ(f.node.Height(), 1900);
        EXPECT_EQ(f.node.pLinePosX(), 15);
        EXPECT_EQ(f.node.pLinePosY(), 465);
        EXPECT_EQ(f.node.icoViewIcon.source(), "builtin:StandardBg");
        EXPECT_EQ(f.node.stateIndicator().Visible(), graphState);
        EXPECT_EQ(f.node.stateIndicator().qualifiedName(), "QuvDiagNode.QuvDiagState");
    }
}

TEST(QuvDiagNode, HideLists)
{
    // Items are numbers from 1 to 12, and one bad item hides all twelve entries, whether it is out
    // of range like 13 and 0 or no number like "abc". An empty item ends the reading: "1,,5" hides
    // 1 and never gets to 5. In "1.5,2.5" both items round to 2, and the duplicate does no harm.
    struct Case {
        const char* list;
        const char* hides;
    } cases[] = {
        {"3,7", "3,7"},
        {"5", ""},                // at most two characters: nothing hidden
        {"12", ""},
        {"3,13", "1,2,3,4,5,6,7,8,9,10,11,12"},  // a number outside 1..12 hides everything
        {"\"1,2\"", "1,2"},
        {"\"3,7", "3,7"},
        {"3,7\"", "3,7"},
        {"\"12\"", ""},
        {",3,4", ""},             // an empty first item ends the list
        {"1,,5", "1"},
        {"4,12,", "4,12"},
        {" 4, 6", "4,6"},
        {"1.5,2.5", "2"},         // halves round to even
        {"abc,2", "1,2,3,4,5,6,7,8,9,10,11,12"},
        {"0,4", "1,2,3,4,5,6,7,8,9,10,11,12"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.node.setiNodeEntry("2,9,11");  // a previous list does not linger
        f.node.setiNodeEntry(c.list);
        EXPECT_EQ(hidden(f.node.iNodeEntry()), c.hides) << "[" << c.list << "]";
    }
}

TEST(QuvDiagNode, SizeModesPlaceThePanelAndLabels)
{
    // The expected offsets for sizes 0 and 2 are a thirtieth of the fresh element's 1400 by 1900,
    // about 46.7 and 63.3. Size 1 uses fixed offsets instead and is the one mode here that shows
    // the labels.
    struct Case {
        int16_t size;
        bool labels;
        double left, top;
    } cases[] = {{1, true, 112, 152}, {0, false, 1400.0 / 30, 1900.0 / 30}, {2, false, 1400.0 / 30, 1900.0 / 30}};
    for (const auto& c : cases) {
        Fixture f;
        f.node.setiSize(c.size);
        EXPECT_EQ(f.node.Label1.Visible(), c.labels) << c.size;
        EXPECT_EQ(f.node.Label2.Visible(), c.labels) << c.size;
        EXPECT_DOUBLE_EQ(f.node.Shape1.Left(), c.left) << c.size;
        EXPECT_DOUBLE_EQ(f.node.Shape1.Top(), c.top) << c.size;
        EXPECT_EQ(f.node.Shape1.Width(), 1100) << "the panel keeps its size";
        f.node.setSLABEL1("TPX");
        EXPECT_EQ(f.node.Label1.Caption(), "TPX");
        EXPECT_EQ(f.node.Label1.Visible(), c.labels) << "a label written follows the size mode";
    }
}

TEST(QuvDiagNode, MarkingColoursFramesAndSizesThePanel)
{
    constexpr form::Color before = 0x123456;
    // Unmarked nodes show the starting colour 0xFFFF00 for state 0 and for unknown states, but
    // keep the colours of states 1 and 2. Marked nodes use okColour for state 0 and leave the
    // panel as it was for an unknown state. Marking also makes the panel 50 smaller each way, 1610
    // by 1160 against 1660 by 1210, and its border 4 wide in size 1 but 2 in size 0.
    struct Case {
        bool marked;
        int16_t state;
        int16_t size;
        form::Color colour;
        int16_t border, borderWidth;
        double height, width;
    } cases[] = {
        {true, 0, 1, okColour, 1, 4, 1610, 1160},
        {true, 1, 1, nrColour, 1, 4, 1610, 1160},
        {true, 2, 0, errColour, 1, 2, 1610, 1160},
        {true, 3, 1, before, 1, 4, 1610, 1160},  // no colour for an unknown state
        {false, 0, 1, 0xFFFF00, 0, 1, 1660, 1210},
        {false, 1, 1, nrColour, 0, 1, 1660, 1210},
        {false, 2, 0, errColour, 0, 1, 1660, 1210},
        {false, 3, 1, 0xFFFF00, 0, 1, 1660, 1210},
        {false, -1, 1, 0xFFFF00, 0, 1, 1660, 1210},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Paints the panel in a colour that no other row expects, so a colour that was kept can be
        // told from one that was set.
        f.node.RefreshNode(before);
        f.node.setiSize(c.size);
        f.node.iIsError = c.state;
        f.node.strRobot = "Robot 2";
        // Hidden on purpose, so that the later check proves that marking brings the panel back.
        f.node.Shape1.setVisible(false);
        f.node.setbMarked(c.marked);
        const std::string what = std::to_string(c.marked) + "/" + std::to_string(c.state);
        EXPECT_EQ(f.node.Shape1.BackColor(), c.colour) << what;
        EXPECT_EQ(f.node.Label1.BackColor(), c.colour) << what;
        EXPECT_EQ(f.node.Label2.BackColor(), c.colour) << what;
        EXPECT_EQ(f.node.BackColor(), 0xFFFF00) << what << ": the frame is not touched";
        EXPECT_EQ(f.node.BorderStyle(), c.border) << what;
        EXPECT_EQ(f.node.Shape1.BorderWidth(), c.borderWidth) << what;
        EXPECT_DOUBLE_EQ(f.node.Shape1.Height(), c.height) << what;
        EXPECT_DOUBLE_EQ(f.node.Shape1.Width(), c.width) << what;
        EXPECT_TRUE(f.node.Shape1.Visible()) << what;
        EXPECT_EQ(f.events.robots, std::vector<std::string>{"Robot 2"}) << what;
    }
}

TEST(QuvDiagNode, EveryMarkingRaisesNewRobot)
{
    // The event does not depend on a change: unmarking twice raises it twice, and an empty robot
    // name is reported like any other.
    Fixture f;
    f.node.strRobot = "R1";
    f.node.setbMarked(false);
    f.node.setbMarked(false);
    f.node.strRobot = "";
    f.node.setbMarked(true);
    EXPECT_EQ(f.events.robots, (std::vector<std::string>{"R1", "R1", ""}));
}

TEST(QuvDiagNode, ANegativeColourSetsTheFrameOnly)
{
    Fixture f;
    // The sign of the colour chooses the target. A positive value or 0 paints the panel and
    // labels, while -255 puts its negation, 255, on the frame and leaves the panel and labels at
    // 0x00AA00.
    f.node.RefreshNode(0x00AA00);
    EXPECT_FALSE(f.node.RefreshNode(-255));
    EXPECT_EQ(f.node.BackColor(), 255);
    EXPECT_EQ(f.node.Shape1.BackColor(), 0x00AA00);
    EXPECT_EQ(f.node.Label1.BackColor(), 0x00AA00);
    EXPECT_FALSE(f.node.RefreshNode(0));
    EXPECT_EQ(f.node.Shape1.BackColor(), 0) << "0 is black, not a frame";
    EXPECT_EQ(f.node.BackColor(), 255);
    // The negation of INT32_MIN is one above the largest 32-bit value, so it must fail as an
    // overflow instead of being stored.
    EXPECT_EQ(failureOf([&] { f.node.RefreshNode(INT32_MIN); }), 6) << "its negation does not fit";
}

TEST(QuvDiagNode, WithoutStateLampsTheIndicatorIsNeverTouched)
{
    Fixture f(false);
    f.node.VisStates()->Add("BS", "BS");
    f.node.SetVisState();
    f.node.setNodeStates(states({true}));  // far too short, and never read
    EXPECT_FALSE(f.node.RefreshNode(okColour));
    // The one element counted is the template at index 0, so SetVisState has made no lamp although
    // a key was there.
    EXPECT_EQ(f.node.stateIndicator().lblVisState.Count(), 1);
    EXPECT_EQ(f.node.stateCollection().Count(), 0);
    EXPECT_EQ(f.node.Shape1.BackColor(), okColour);
}

TEST(QuvDiagNode, LampsShowTheStatesOfTheirKeys)
{
    Fixture f(true);
    // The order of adding fixes the lamp numbers and the order of the state collection: ZS becomes
    // lamp 1 and E2 lamp 8. Twelve states known by position are turned into eight known by these
    // keys.
    for (const char* k : {"ZS", "AN", "QE", "BA", "BS", "EN", "NA", "E2"}) f.node.VisStates()->Add(k, k);
    f.node.SetVisState();
    ASSERT_EQ(f.node.stateIndicator().lblVisState.UBound(), 8);
    EXPECT_EQ(f.node.stateIndicator().lblVisState(5).Caption(), "BS");
    // Four lamps fill a row, so the fifth opens the second row, one lamp height and a gap of 5
    // further down.
    EXPECT_EQ(f.node.stateIndicator().lblVisState(5).Top(), f.node.stateIndicator().lblVisState(1).Height() + 5);
    // Item:          1      2      3      4     5      6      7      8      9     10    11     12
    f.node.setNodeStates(states({false, false, true, true, false, true, false, false, true, true, false, true}));
    f.node.RefreshNode(okColour);
    const auto& c = f.node.stateCollection();
    const std::vector<std::pair<const char*, bool>> expected = {
        {"ZS", true}, {"AN", true}, {"QE", true}, {"BA", false}, {"BS", true}, {"EN", false}, {"NA", false}, {"E2", false}};
    ASSERT_EQ(c.Count(), 8);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.KeyOf(static_cast<int32_t>(i + 1)).value(), expected[i].first);
        EXPECT_EQ(c.Item(expected[i].first), expected[i].second) << expected[i].first;
        EXPECT_EQ(f.node.stateIndicator().lblVisState(static_cast<int16_t>(i + 1)).BackColor(),
                  expected[i].second ? errColour : okColour)
            << expected[i].first;
    }
    // Lamps in error do not spill over to the panel, which keeps the colour passed to RefreshNode.
    EXPECT_EQ(f.node.Shape1.BackColor(), okColour);
}

// The indicator holds every lamp of the visible states, four to a row, within the tile and
// clear of the icon and the labels, in both size modes and for any number of states.
TEST(QuvDiagNode, EveryLampFitsBelowTheIconAndAboveTheLabels)
{
    const char* keys[] = {"ZS", "AN", "QE", "BA", "BS", "EN", "NA", "E2"};
    struct Case { int16_t size; double width, height; };
    for (const Case& c : {Case{QuvDiagNode::kSizeLarge, 1400, 1830}, Case{QuvDiagNode::kSizeSmall, 680, 880}})
        for (int32_t count = 1; count <= 8; ++count) {
            Fixture f(true);
            // Tile size, size mode, icon and labels are in place before SetVisState lays out the
            // lamps, so the checks below see the indicator in its final surroundings.
            f.node.setWidth(c.width);
            f.node.setHeight(c.height);
            f.node.setiSize(c.size);
            f.node.SetIcon();
            f.node.setSLABEL1("label one");
            f.node.setSLABEL2("label two");
            for (int32_t i = 0; i < count; ++i) f.node.VisStates()->Add(keys[i], keys[i]);
            f.node.SetVisState();
            const QuvDiagState& ind = f.node.stateIndicator();
            const std::string what = "size " + std::to_string(c.size) + ", " + std::to_string(count) + " lamps";
            ASSERT_EQ(ind.lblVisState.UBound(), count) << what;
            const auto right = [](const form::Element& e) { return e.Left() + e.Width(); };
            const auto bottom = [](const form::Element& e) { return e.Top() + e.Height(); };
            EXPECT_GE(ind.Left(), 0) << what;
            EXPECT_LE(right(ind), c.width) << what;
            EXPECT_LE(bottom(ind), c.height) << what;
            // Together with the checks around it this gives a chain from top to bottom: icon,
            // indicator, then the visible labels. Where the labels are hidden, the lower edge of
            // the tile is the limit instead.
            EXPECT_GE(ind.Top(), bottom(f.node.icoViewIcon)) << what;
            for (const form::Label* l : {&f.node.Label1, &f.node.Label2})
                if (l->Visible()) {
                    EXPECT_LE(bottom(ind), l->Top()) << what;
                }
            EXPECT_EQ(f.node.icoViewIcon.Height(), c.size == QuvDiagNode::kSizeLarge ? 720 : 480);
            for (int16_t i = 1; i <= count; ++i) {
                const form::Label& lamp = ind.lblVisState(i);
                EXPECT_EQ(lamp.Width(), lamp.Height()) << what;
                EXPECT_GT(lamp.Width(), 0) << what;
                // Lamps shrink to fit but do not grow past their design size, even when a single
                // lamp has the whole strip to itself.
                EXPECT_LE(lamp.Width(), QuvDiagState::designLampSize) << what;
                EXPECT_GE(lamp.Left(), 0) << what << ", lamp " << i;
                EXPECT_LE(right(lamp), ind.Width()) << what << ", lamp " << i;
                EXPECT_LE(bottom(lamp), ind.Height()) << what << ", lamp " << i;
                // The equality works both ways: lamps 1 to 4 must be at the top, and lamps 5 to 8
                // must not be.
                EXPECT_EQ(lamp.Top() == 0, i <= 4) << what << ", lamp " << i;
            }
        }
}

TEST(QuvDiagNode, MarkingBeforeTheFirstDataKeepsTheLampsAndSucceeds)
{
    // During a layout every element is marked and unmarked before any data change has filled
    // its NodeStates.
    Fixture f(true);
    f.node.VisStates()->Add("BS", "BS");
    f.node.SetVisState();
    f.node.strRobot = "R1";
    // Both calls refresh the node while its state collection is still empty. They must not fail,
    // and must still colour the panel and raise one event each, while the lamp keeps its template
    // colour.
    f.node.setbMarked(false);
    f.node.setbMarked(true);
    EXPECT_EQ(f.node.Shape1.BackColor(), okColour);
    EXPECT_EQ(f.node.stateIndicator().lblVisState(1).BackColor(), lampTemplateColour);
    EXPECT_EQ(f.events.robots.size(), 2u);
    // Data that is there but short is a fault of its supplier and still fails.
    f.node.setNodeStates(states({false, false, false}));
    // An empty collection means no data yet and is let through, but three states are too few for
    // the lamps and fail with 9. Treating short data like empty data would hide the supplier's
    // fault.
    EXPECT_EQ(failureOf([&] { f.node.RefreshNode(okColour); }), 9);
}

TEST(QuvDiagNode, SetIconFallsBackToTheBuiltInPictureOfTheSize)
{
    // An unreadable path gives the built-in picture of the current size, a false result and one
    // error event with number 1. An empty path is no error: the picture stays empty and the result
    // is true. The small fallback expects left 360 and line width 3, as in the large mode, not the
    // 120 and 2 of a small icon that loads.
    struct Case {
        const char* name;
        int16_t size;
        const char* path;
        bool readable;
        bool result;
        const char* picture;
        double left;
        int16_t lineWidth;
    } cases[] = {
        {"small, missing file", 0, "/icons/TPXSM.ICO", false, false, "builtin:StandardSm", 360, 3},
        {"small, empty path", 0, "", false, true, "", 120, 2},
        {"small, readable", 2, "/icons/TPXSM.ICO", true, true, "/icons/TPXSM.ICO", 120, 2},
        {"large, missing file", 1, "/icons/TPXBG.ICO", false, false, "builtin:StandardBg", 360, 3},
        {"large, readable", 1, "/icons/TPXBG.ICO", true, true, "/icons/TPXBG.ICO", 360, 3},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.node.setiSize(c.size);
        (c.size == 1 ? f.node.sIconB : f.node.sIconS) = c.path;
        (c.size == 1 ? f.node.sIconS : f.node.sIconB) = "/icons/OTHER.ICO";
        if (c.readable) f.icons.readable.insert(c.path);
        EXPECT_EQ(f.node.SetIcon(), c.result) << c.name;
        EXPECT_EQ(f.node.icoViewIcon.source(), c.picture) << c.name;
        EXPECT_EQ(f.node.icoViewIcon.Left(), c.left) << c.name;
        EXPECT_EQ(f.node.Line1.BorderWidth(), c.lineWidth) << c.name;
        EXPECT_EQ(f.events.errors, c.result ? std::vector<int16_t>{} : std::vector<int16_t>{1}) << c.name;
        // The path for the other size is set to OTHER.ICO, so this list shows that the size mode
        // chose the right one. For an empty path the loader is not asked at all.
        EXPECT_EQ(f.icons.asked, *c.path ? std::vector<std::string>{c.path} : std::vector<std::string>{}) << c.name;
    }
}

}  // namespace
}  // namespace quv::elements
