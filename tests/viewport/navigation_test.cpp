#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/viewtype.h"
#include "graph/layout_fixture.h"
#include "support/failure.h"
#include "viewport/viewport.h"

namespace quv {
namespace {

class Navigation : public test::LayoutTest {
protected:
    // count nodes laid out in the large (or compact) view, node 1 marked.
    void laidOut(int count, bool large = true)
    {
        display.reset();
        model(count);
        ASSERT_TRUE(large ? layout().SetCircuit() : layout().SetCircuitCompact());
    }

    int16_t marked() const { return display->circuit()->iMarkedNode; }
    // The elements drawn highlighted.
    std::vector<int16_t> highlighted()
    {
        std::vector<int16_t> r;
        for (const elements::QuvDiagNode& e : form().QuvDiagNode)
            if (e.index() > 0 && e.bMarked()) r.push_back(e.index());
        return r;
    }
    void expectMarked(int16_t n, const std::string& what)
    {
        EXPECT_EQ(marked(), n) << what;
        EXPECT_EQ(highlighted(), std::vector<int16_t>{n}) << what;
    }
    int failureOf(void (shell::QuvDiagDisplay::*op)())
    {
        try {
            (display.get()->*op)();
        } catch (const Failure& f) {
            return f.number();
        }
        return 0;
    }
};

TEST_F(Navigation, NextAndPreviousWrapAround)
{
    laidOut(8);
    display->SetPrevious();
    expectMarked(8, "previous from 1");
    display->SetNext();
    expectMarked(1, "next from 8");
    display->SetNext();
    expectMarked(2, "next from 1");
    // A mark below 1 counts as 1.
    display->circuit()->iMarkedNode = 0;
    node(2).setbMarked(false);
    node(1).setbMarked(true);
    display->SetPrevious();
    expectMarked(8, "previous from 0");
}

TEST_F(Navigation, OnlySetNextSwitchesPollingOn)
{
    laidOut(3);
    form().Timer1.setEnabled(false);
    display->SetPrevious();
    display->SetTop();
    display->SetBottom();
    EXPECT_FALSE(form().Timer1.Enabled());
    display->SetNext();
    EXPECT_TRUE(form().Timer1.Enabled());
}

TEST_F(Navigation, FailureStylesDiffer)
{
    laidOut(3);
    // A marked number without an element.
    display->circuit()->iMarkedNode = 9;
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetNext), 0);
    EXPECT_EQ(marked(), 9);
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetPrevious), errElementMissing);
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetTop), errElementMissing);
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetBottom), errElementMissing);
    // A link to a node without an element.
    display->circuit()->iMarkedNode = 1;
    node(1).iNodeUnder = 7;
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetBottom), errElementMissing);
    EXPECT_EQ(marked(), 1);
}

TEST_F(Navigation, TopAndBottomFollowTheLinks)
{
    laidOut(4);  // rows 1, 2 and 4, 3
    display->SetTop();
    expectMarked(1, "no node above 1");
    display->SetBottom();
    expectMarked(4, "below 1");
    display->SetBottom();
    expectMarked(4, "no node below 4");
    display->SetNext();
    expectMarked(1, "next from 4 wraps");
    display->SetNext();
    display->SetBottom();
    expectMarked(3, "below 2");
    display->SetTop();
    expectMarked(2, "above 3");
    // The captions name the node that is marked now, in the circuit view and the state view.
    display->SetBottom();
    EXPECT_EQ(display->form().LblNodeNr.Caption(), "Nr.: 3");
    EXPECT_EQ(display->form().lblStateNodeNr.Caption(), "Nr.: 3");
}

TEST_F(Navigation, MarkNodeMovesTheMarkUnlessTheStartFailed)
{
    laidOut(3);
    shell::internals(*display).viewport.MarkNode(3);
    expectMarked(3, "mark 3");
    // Marking the marked node again changes nothing, even where it is not highlighted.
    node(3).setbMarked(false);
    shell::internals(*display).viewport.MarkNode(3);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(marked(), 3);
    // A node without an element still becomes the mark.
    shell::internals(*display).viewport.MarkNode(12);
    EXPECT_EQ(marked(), 12);
    // While the model's start failed nothing moves.
    display->circuit()->iInitOk = QuvCircuit::kInitNoDriver;
    shell::internals(*display).viewport.MarkNode(1);
    EXPECT_EQ(marked(), 12);
}

// markMoved is heard once for each move that left another node marked, when the new node is
// marked already, and not for a move that stays.
TEST_F(Navigation, EveryMoveOfTheMarkIsToldOnceTheNewNodeIsMarked)
{
    laidOut(5);  // rows 1, 2, 3 and 0, 5, 4
    std::vector<int16_t> told;
    shell::internals(*display).viewport.markMoved.connect([&] { told.push_back(marked()); });
    viewport::Viewport& vp = shell::internals(*display).viewport;
    struct Case {
        const char* what;
        std::function<void()> move;
        std::vector<int16_t> told;  // the marked node at each telling
    };
    const Case cases[] = {
        {"SetNext", [&] { display->SetNext(); }, {2}},
        {"SetBottom", [&] { display->SetBottom(); }, {5}},
        {"SetBottom without a node below", [&] { display->SetBottom(); }, {}},
        {"SetTop", [&] { display->SetTop(); }, {2}},
        {"SetPrevious", [&] { display->SetPrevious(); }, {1}},
        {"SetPrevious wrapping", [&] { display->SetPrevious(); }, {5}},
        {"MarkNode", [&] { vp.MarkNode(3); }, {3}},
        {"MarkNode of the marked node", [&] { vp.MarkNode(3); }, {}},
        {"right arrow at the end of the row", [&] { form().pressKey(viewport::kKeyRight); }, {}},
        {"down arrow", [&] { form().pressKey(viewport::kKeyDown); }, {4}},
        {"a click on a tile", [&] { form().userClick(node(2)); }, {2}},
        {"a click on the marked tile", [&] { form().userClick(node(2)); }, {}},
        {"Zoom: the layout marks node 1", [&] { display->Zoom(); }, {1}},
        {"UnZoom with node 1 marked", [&] { display->UnZoom(); }, {}},
    };
    for (const auto& c : cases) {
        told.clear();
        c.move();
        EXPECT_EQ(told, c.told) << c.what;
    }
}

// What a listener throws is a failure of the move, in that move's style.
TEST_F(Navigation, AFailingListenerOfTheMarkFailsTheMoveInItsStyle)
{
    laidOut(5);
    shell::internals(*display).viewport.markMoved.connect([] { throw Failure(errInvalidCall); });
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetNext), 0);
    expectMarked(2, "SetNext");
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetBottom), errInvalidCall);
    expectMarked(5, "SetBottom");
    EXPECT_EQ(failureOf(&shell::QuvDiagDisplay::SetPrevious), errInvalidCall);
    expectMarked(4, "SetPrevious");
    // Keys and MarkNode ignore failures.
    form().pressKey(viewport::kKeyUp);
    expectMarked(3, "up arrow");
    shell::internals(*display).viewport.MarkNode(1);
    expectMarked(1, "MarkNode");
}

TEST_F(Navigation, ArrowKeysFollowTheLinksAndAnyKeyHighlightsTheMark)
{
    laidOut(5);  // rows 1, 2, 3 and 0, 5, 4
    struct Case {
        int16_t key;
        int16_t marked;
        const char* what;
    };
    const Case cases[] = {
        {viewport::kKeyRight, 2, "right from 1"},   {viewport::kKeyDown, 5, "down from 2"},
        {viewport::kKeyLeft, 5, "left into the empty cell"}, {viewport::kKeyRight, 4, "right from 5"},
        {viewport::kKeyRight, 4, "right at the end of the row"}, {viewport::kKeyUp, 3, "up from 4"},
        {viewport::kKeyUp, 3, "up at the top"},    {65, 3, "a letter"},
    };
    for (const auto& c : cases) {
        // The highlight is drawn again by every key, whatever it was.
        node(marked()).setbMarked(false);
        form().pressKey(c.key);
        expectMarked(c.marked, c.what);
    }
}

// A click on any part of a node's tile marks that node as the arrow keys move the mark; a
// click elsewhere, on the template or outside the circuit view marks nothing.
TEST_F(Navigation, AClickOnATileMarksItAsTheKeysDo)
{
    laidOut(5);
    struct Case {
        form::Element* target;
        int16_t marked;
        const char* what;
    };
    const Case cases[] = {
        {&node(3), 3, "the tile"},
        {&node(4).Label1, 4, "its label"},
        {&node(2).icoViewIcon, 2, "its icon"},
        {&node(5).Shape1, 5, "its frame"},
        {&form().picContainer, 5, "the canvas between the tiles"},
    };
    for (const auto& c : cases) {
        form().userClick(*c.target);
        expectMarked(c.marked, c.what);
    }
    EXPECT_EQ(viewport::Viewport::nodeAt(node(0)), 0) << "the template is no node";
    EXPECT_EQ(viewport::Viewport::nodeAt(node(4).Label1), 4);

    display->setiViewType(control::kViewState);
    form().userClick(node(1));
    EXPECT_EQ(marked(), 5) << "outside the circuit view";
}

// A double click on a tile marks it and opens its state view; on the canvas it opens nothing.
TEST_F(Navigation, ADoubleClickOnATileOpensItsStateView)
{
    laidOut(5);
    form().userDoubleClick(form().picContainer);
    EXPECT_EQ(display->iViewType(), control::kViewCircuit);
    form().userDoubleClick(node(4).Label1);
    EXPECT_EQ(marked(), 4);
    EXPECT_EQ(display->iViewType(), control::kViewState);
}

TEST_F(Navigation, KeysReachTheControlFirstThenTheFocusedWidget)
{
    laidOut(3);
    std::vector<std::string> heard;
    form().grdGlobal.keyDown.connect([&](int16_t& code, int16_t) { heard.push_back("grdGlobal " + std::to_string(code)); });
    form().setFocus(form().grdGlobal);
    form().pressKey(viewport::kKeyRight);
    expectMarked(2, "the control moved the mark");
    EXPECT_EQ(heard, std::vector<std::string>{"grdGlobal 39"});

    // The state view gives the focus to its grid, which then hears the key.
    form().setFocus(form().picture1);
    display->setiViewType(control::kViewState);
    heard.clear();
    form().pressKey(viewport::kKeyDown);
    EXPECT_EQ(form().focused(), &form().grdGlobal);
    EXPECT_EQ(heard, std::vector<std::string>{"grdGlobal 40"});
    expectMarked(2, "no move in the state view");

    // The configuration and error views leave keys to their widgets.
    for (int16_t view : {int16_t{control::kViewConfig}, int16_t{control::kViewError}}) {
        form().setFocus(form().picture1);
        display->setiViewType(view);
        form().pressKey(viewport::kKeyRight);
        EXPECT_EQ(form().focused(), &form().picture1) << view;
        expectMarked(2, "view " + std::to_string(view));
    }
}

TEST_F(Navigation, FiveNodesNeverScroll)
{
    laidOut(5);
    // Even with the bars shown, six elements (the template included) do not scroll.
    form().HScroll1.setVisible(true);
    form().VScroll1.setVisible(true);
    for (int i = 0; i < 10; ++i) {
        display->SetNext();
        display->SetPrevious();
        display->SetPrevious();
    }
    EXPECT_EQ(form().HScroll1.Value(), 0);
    EXPECT_EQ(form().VScroll1.Value(), 1);
}

TEST_F(Navigation, WithBothBarsHiddenBringingIntoViewChangesNothing)
{
    // Six nodes in the large view: seven elements, but no scroll bars. Nodes 3 and 4 lie beyond
    // two thirds of the width; marking them must not walk the hidden bar towards its end.
    laidOut(6);
    ASSERT_FALSE(form().HScroll1.Visible());
    for (int i = 0; i < 60; ++i) ASSERT_EQ(failureOf(&shell::QuvDiagDisplay::SetPrevious), 0) << i;
    for (int i = 0; i < 60; ++i) form().pressKey(viewport::kKeyRight);
    EXPECT_EQ(form().HScroll1.Value(), 0);
    EXPECT_EQ(form().VScroll1.Value(), 1);
    EXPECT_EQ(form().picture1.Left(), 0);
    EXPECT_EQ(form().picture1.Top(), 0);
}

}  // namespace
}  // namespace quv
