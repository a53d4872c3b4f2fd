/*
 * Checks the lamp strip on its own: where new lamps go, how they are resized, and how they take
 * their colours from a keyed collection of states. CreateGr makes a numbered lamp from the hidden
 * template at index 0, setLampSize lays the existing lamps out again, and RefreshStates finds the
 * state of each lamp by its caption. Lamps must therefore exist before a refresh can colour them,
 * and the collection needs a key for each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/quvtest.h"
#include "elements/quvdiagstate.h"
#include "form/dump.h"

namespace quv::elements {
namespace {

using test::failureOf;

constexpr form::Color errColour = 0x0000FF;
constexpr form::Color passed = 0x00FF00;

TEST(QuvDiagState, LampsFillTwoRowsOfFourAndTheSecondRowRunsOn)
{
    QuvDiagState s;
    // Lamps stand side by side from a left margin of 5, and the second row starts at 250 + 5 =
    // 255. There is no third row: lamp 9 goes on in the second at 5 + 4 * 250 = 1005. Lamps 6 and
    // 7 are skipped, so the place comes from the number and not from how many lamps there are.
    struct Case {
        int16_t nr;
        double left, top;
    } cases[] = {{1, 5, 0},     {2, 255, 0},   {3, 505, 0},    {4, 755, 0},
                 {5, 5, 255},   {8, 755, 255}, {9, 1005, 255}, {10, 1255, 255}};
    for (const auto& c : cases) {
        s.CreateGr(c.nr, "L" + std::to_string(c.nr));
        const form::Label& lamp = s.lblVisState(c.nr);
        EXPECT_EQ(lamp.Left(), c.left) << c.nr;
        EXPECT_EQ(lamp.Top(), c.top) << c.nr;
        EXPECT_EQ(lamp.Width(), 250);
        EXPECT_EQ(lamp.Height(), 250);
        EXPECT_TRUE(lamp.Visible());
        EXPECT_EQ(lamp.BackColor(), 0x000000FF) << "a new lamp has the template's colours";
        EXPECT_EQ(lamp.Caption(), "L" + std::to_string(c.nr));
    }
    EXPECT_FALSE(s.lblVisState(0).Visible());
    EXPECT_EQ(s.lblVisState(0).Caption(), "BS");
}

// A smaller side places the lamps anew by the same rule, sizes the template for lamps made later
// and fits the indicator to its lamps.
TEST(QuvDiagState, ASmallerLampSizeKeepsTheRowsAndFitsTheStrip)
{
    QuvDiagState s;
    for (int16_t nr = 1; nr <= 6; ++nr) s.CreateGr(nr, "L" + std::to_string(nr));
    // Called after the six lamps were made, so it has to move and resize existing lamps, not just
    // change the template.
    s.setLampSize(100);
    struct Case { int16_t nr; double left, top; } cases[] = {{1, 5, 0}, {4, 305, 0}, {5, 5, 105}, {6, 105, 105}};
    for (const auto& c : cases) {
        const form::Label& lamp = s.lblVisState(c.nr);
        EXPECT_EQ(lamp.Left(), c.left) << c.nr;
        EXPECT_EQ(lamp.Top(), c.top) << c.nr;
        EXPECT_EQ(lamp.Width(), 100) << c.nr;
        EXPECT_EQ(lamp.Height(), 100) << c.nr;
        EXPECT_DOUBLE_EQ(lamp.FontSize(), 2.4) << c.nr;
    }
    EXPECT_EQ(s.lblVisState(0).Width(), 100);
    // Four lamps of 100 with a margin of 5 on both sides make 410, and two rows with a gap of 5
    // make 205.
    EXPECT_EQ(s.Width(), 410);
    EXPECT_EQ(s.Height(), 205);
    // The side is the smallest of the width share, the height share and 250. Eight lamps in 1000
    // by 435 get (435 - 5) / 2 = 215, since the width would allow (1000 - 10) / 4 = 247.5. Nine
    // need five columns, yet the height still decides with (220 - 5) / 2 = 107.5. With no lamps
    // the result is 250, without a division by zero.
    struct Fit { int32_t count; double width, height, side; } fits[] = {
        {4, 1000, 435, 247.5}, {8, 1000, 435, 215}, {4, 2000, 2000, 250}, {3, 600, 220, 196.66666666666666},
        {9, 600, 220, 107.5}, {0, 10, 10, 250}};
    for (const auto& f : fits) EXPECT_DOUBLE_EQ(QuvDiagState::lampSizeFor(f.count, f.width, f.height), f.side) << f.count;
}

TEST(QuvDiagState, ALampNumberInUseFailsAndChangesNothing)
{
    QuvDiagState s;
    s.CreateGr(1, "BS");
    EXPECT_EQ(failureOf([&] { s.CreateGr(1, "EN"); }), 360);
    // Number 0 belongs to the template, so it is in use from the start. The final count of 2 is
    // the template and lamp 1.
    EXPECT_EQ(failureOf([&] { s.CreateGr(0, "EN"); }), 360);
    EXPECT_EQ(s.lblVisState(1).Caption(), "BS");
    EXPECT_EQ(s.lblVisState.Count(), 2);
}

TEST(QuvDiagState, RefreshLooksLampsUpByUpperCasedCaption)
{
    QuvDiagState s;
    s.iErrColor = errColour;
    Collection<bool> none;
    s.RefreshStates(none, passed);  // no lamps yet: nothing to do, nothing fails

    // The caption is lower case while the key is "BS", so the lookup works only if the caption is
    // upper-cased first.
    s.CreateGr(1, "bs");
    s.CreateGr(2, "EN");
    s.CreateGr(3, "ZS");
    Collection<bool> states;
    states.Add(false, "ZS");  // the order of the collection does not matter
    states.Add(true, "BS");
    states.Add(false, "EN");
    s.RefreshStates(states, passed);
    EXPECT_EQ(s.lblVisState(1).BackColor(), errColour);
    EXPECT_EQ(s.lblVisState(2).BackColor(), passed);
    EXPECT_EQ(s.lblVisState(3).BackColor(), passed);
    EXPECT_EQ(s.lblVisState(0).BackColor(), 0x000000FF) << "the template is never recoloured";
}

TEST(QuvDiagState, AMissingKeyFailsAtItsLampAfterTheLampsBeforeIt)
{
    QuvDiagState s;
    s.iErrColor = errColour;
    s.CreateGr(1, "BS");
    s.CreateGr(2, "XX");
    s.CreateGr(3, "EN");
    Collection<bool> states;
    states.Add(true, "BS");
    states.Add(true, "EN");
    // Lamp 2 has the caption XX, for which the collection holds no state; the failed lookup must
    // reach the caller and not pass for a false state.
    EXPECT_EQ(failureOf([&] { s.RefreshStates(states, passed); }), 5);
    EXPECT_EQ(s.lblVisState(1).BackColor(), errColour);
    EXPECT_EQ(s.lblVisState(3).BackColor(), 0x000000FF);
}

TEST(QuvDiagState, StoredCollections)
{
    QuvDiagState s;
    Collection<bool> keyed;
    keyed.Add(true, "ZS");
    keyed.Add(false, "AN");
    keyed.Add(true, "QE");
    s.setbStates(keyed);
    keyed.Item(1) = false;  // a copy, not the caller's collection
    ASSERT_EQ(s.bStates().Count(), 3);
    EXPECT_TRUE(s.bStates()(1));
    EXPECT_FALSE(s.bStates()(2));
    EXPECT_TRUE(s.bStates()(3));
    // The stored copy drops the keys, so its states can be read by position only.
    EXPECT_FALSE(s.bStates().KeyOf(1).has_value());

    auto first = s.VisStates();
    EXPECT_EQ(first->Count(), 0);
    first->Add("BS");
    // Compares the pointers, not the contents: a fresh collection on each reading would lose the
    // key added just before.
    EXPECT_EQ(s.VisStates(), first) << "the collection made on first reading is kept";
}

TEST(QuvDiagState, SetStateChangesNothing)
{
    QuvDiagState s;
    s.iErrColor = errColour;
    s.CreateGr(1, "BS");
    // The dumps cover the indicator and its lamp, so a change to any dumped property of either
    // would show up in the comparison below.
    const std::string before = form::dumpElement(s) + form::dumpElement(s.lblVisState(1));
    form::Color c = 0x123456;
    s.SetState(c);
    EXPECT_EQ(c, 0x123456);
    EXPECT_EQ(form::dumpElement(s) + form::dumpElement(s.lblVisState(1)), before);
}

}  // namespace
}  // namespace quv::elements
