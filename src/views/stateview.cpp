// The state view of the marked node.
#include "views/stateview.h"

#include <array>

#include "control/displaycontext.h"
#include "control/pollswitch.h"
#include "control/viewtype.h"
#include "diagnosis/quvcircuit.h"
#include "support/guarded.h"
#include "support/language.h"

namespace quv::views {

namespace {

constexpr const char* kSetStateLabel = "QuvDiagDisplay.SetState: ";

// Not-relevant rows (shown only because every state is to be shown) are drawn grey.
constexpr form::Color kNotRelevantBack = form::sysButtonFace;
constexpr form::Color kNotRelevantFore = 0x00808080;

constexpr double kHeadingHeight = 251;
constexpr double kRowHeight = 241;

// What a state's lamp does for one outcome of its test.
enum class Lamp { lit, dark, unchanged, e2 /* dark when state 6 is false, else lit */ };

struct Outcome {
    int item;  // 1 or 2: which of the state's two value texts
    Lamp lamp;
};

// Per state: the value the test compares with, and the outcome when it holds and when it fails.
// State 5's outcomes are special (the operating-mode error text; the mode analysis).
struct StateRule {
    bool tested;
    Outcome holds;
    Outcome fails;
};

constexpr std::array<StateRule, 13> kRules = {{
    {false, {0, Lamp::unchanged}, {0, Lamp::unchanged}},  // unused
    {true, {1, Lamp::lit}, {2, Lamp::dark}},
    {false, {1, Lamp::dark}, {2, Lamp::lit}},
    {false, {1, Lamp::dark}, {2, Lamp::lit}},
    {false, {2, Lamp::dark}, {1, Lamp::lit}},
    {true, {0, Lamp::lit}, {0, Lamp::unchanged}},
    {false, {1, Lamp::dark}, {2, Lamp::lit}},
    {false, {1, Lamp::dark}, {2, Lamp::lit}},
    {false, {1, Lamp::dark}, {2, Lamp::lit}},
    {true, {2, Lamp::unchanged}, {1, Lamp::unchanged}},
    {true, {1, Lamp::unchanged}, {2, Lamp::unchanged}},
    {false, {1, Lamp::dark}, {2, Lamp::e2}},
    {true, {1, Lamp::dark}, {2, Lamp::lit}},
}};

// The value keys of GetStateTexts, two per state.
constexpr std::array<std::array<const char*, 2>, 12> kValueKeys = {{
    {"QuvDiagSafetySPVTrue", "QuvDiagSafetySPVFalse"},
    {"QuvDiagDrivesTrue", "QuvDiagDrivesFalse"},
    {"QuvDiagQInputFalse", "QuvDiagQInputTrue"},
    {"QuvDiagSafetySTrue", "QuvDiagSafetySFalse"},
    {"QuvDiagOPModeTrue", "QuvDiagOPModeFalse"},
    {"QuvDiagUSRProtTrue", "QuvDiagUSRProtFalse"},
    {"QuvDiagEStopXTrue", "QuvDiagEStopXFalse"},
    {"QuvDiagEStopLTrue", "QuvDiagEStopLFalse"},
    {"QuvDiagRHContTrue", "QuvDiagRHContFalse"},
    {"QuvDiagDrivesActivTrue", "QuvDiagDrivesActivFalse"},
    {"QuvDiagE2ConnectTrue", "QuvDiagE2ConnectFalse"},
    {"QuvDiagDrivesOnTrue", "QuvDiagDrivesOnFalse"},
}};

constexpr int kE2State = 11;
constexpr int kLastState = 12;
// States 1 to 10 hide their lamp while the rows are built; 11 and 12 stand in rows whose lamps
// are hidden by SetState.
constexpr int kLampsHiddenByInit = 10;

// The lamp beside grid row r.
void setLamp(control::DisplayForm& f, int32_t r, bool lit) { f.shpErrLed(static_cast<int16_t>(r)).setVisible(lit); }

// The comment line of a help text: empty when the language has no text for its key.
std::string helpComment(std::string help)
{
    if (help.find("QuvDiagHelp") != std::string::npos) help.clear();
    return help;
}

}  // namespace

StateView::StateView(control::DisplayContext& ctx) : ctx_(ctx)
{
    ctx_.form.grdGlobal.rowColChange.connect([this] { grdGlobal_RowColChange(); });
}

void StateView::ShowState()
{
    control::DisplayForm& f = ctx_.form;
    QuvCircuit& c = ctx_.circuit();
    ctx_.setiViewType(control::kViewBusy);
    clearRowCache();
    f.trvConfQuv.setVisible(false);
    f.txtEditBox.setVisible(false);

    f.Picture2.setGeometry(0, 0, 7800, 5400);
    f.txtDesc.setGeometry(150, 300, 3800, 2500);
    f.frmConfView.setGeometry(4000, 0, 3800, 5400);
    f.lblShow.setCaption(title());

    f.lblGridGlobal.setVisible(false);
    f.grdGlobal.setScrollBars(2);
    f.grdGlobal.setTop(800);
    f.grdGlobal.setLeft(600);
    f.frmDescript.setTop(4100);
    f.grdGlobal.setWidth(2860);
    f.grdGlobal.setCols(2);
    f.grdGlobal.setVisible(true);
    f.Line1.setVisible(false);
    f.lblGridNode.setVisible(false);
    f.lblNodeL1.setVisible(false);
    f.grdNode.setVisible(false);
    f.frmDescript.setCaption(GetDBString("QuvDiagDescription"));
    f.frmDescript.setVisible(true);
    f.txtDesc.setText(GetDBString("QuvDiagView") + "\r\n" + GetDBString("QuvDiagViewState"));

    if (c.iMarkedNode == 0) c.iMarkedNode = 1;
    fillMarkedNode();

    form::Grid& g = f.grdGlobal;
    g.setTabStop(true);
    f.grdNode.setTabStop(false);
    ctx_.setiViewType(control::kViewState);

    // No refresh may run inside the host's handler. Polling is back afterwards, also when the
    // handler fails, so that a failing host never leaves the display without updates.
    {
        control::PollPause pause(ctx_.polling);
        ctx_.raiseStateView();
    }
    f.setFocus(g);
}

void StateView::showMarkedNode()
{
    control::DisplayForm& f = ctx_.form;
    ctx_.setiViewType(control::kViewBusy);
    try {
        clearRowCache();
        f.lblShow.setCaption(title());
        // The node shown before may have had no rows, which hid the value line.
        f.lblState.setVisible(true);
        fillMarkedNode();
    } catch (...) {
        // The view stays open: it must not stay deaf to its grid.
        ctx_.setiViewType(control::kViewState);
        throw;
    }
    ctx_.setiViewType(control::kViewState);
}

void StateView::fillMarkedNode()
{
    control::DisplayForm& f = ctx_.form;
    InitStateGrid();
    SetState(ctx_.circuit().iMarkedNode);

    form::Grid& g = f.grdGlobal;
    if (g.Rows() == 1) {
        describeNoState();
        return;
    }
    g.setRow(1);
    g.setCol(0);
    f.lblCaption.setCaption(g.Text());
    g.setCol(1);
    f.lblState.setCaption(g.Text());
    // The help of the state that stands in row 1 (state 1 only when it is shown).
    f.lblComment.setCaption(helpComment(cStateHelp.Item(1)));
}

void StateView::clearRowCache()
{
    // The rows this view writes start from an empty cache (entries 1 to 11).
    for (int32_t r = 1; r <= 11; ++r) ctx_.sGridCache.set(r, {});
}

std::string StateView::title() const
{
    return GetDBString("QuvDiagViewState") + ": " + ctx_.form.QuvDiagNode(ctx_.circuit().iMarkedNode).SLABEL1();
}

void StateView::InitStateGrid()
{
    control::DisplayForm& f = ctx_.form;
    form::Grid& g = f.grdGlobal;
    // Every statement on its own: one that fails is skipped.
    const auto step = [](auto&& s) { tryStep(s, [](const Failure&) {}); };

    step([&] { g.setFixedCols(1); });
    step([&] { g.setColWidth(0, 1850); });
    step([&] { g.setColWidth(1, 1000); });
    step([&] { g.setCol(0); });
    elements::NodeEntryFlags v{};
    step([&] {
        rowsNode_ = ctx_.circuit().iMarkedNode;
        v = f.QuvDiagNode(rowsNode_).iNodeEntry();
    });
    bool showAll = false;
    step([&] { showAll = ctx_.circuit().bShowHideState; });
    step([&] { g.setRows(1); });
    step([&] { g.setHeight(kHeadingHeight); });
    step([&] { g.setTextMatrix(0, 0, ctx_.circuit().cStateValues.Item(1)); });

    int32_t r = 0;
    const auto addRow = [&](int s) {
        const bool own = v[static_cast<std::size_t>(s - 1)] != 0;
        if (!own && !showAll) return;
        ++r;
        step([&] { g.setHeight(g.Height() + kRowHeight); });
        step([&] { g.AddItem(); });
        step([&] { g.setRow(r); });
        if (!own) {
            for (int32_t col = 0; col <= 1; ++col) {
                step([&] { g.setCellBackColorAt(r, col, kNotRelevantBack); });
                step([&] { g.setCellForeColorAt(r, col, kNotRelevantFore); });
            }
            step([&] { g.setCol(0); });
        }
        step([&] { g.setTextMatrix(r, 0, ctx_.circuit().cStateValues.Item(s + 1)); });
    };
    for (int s = 1; s <= kLampsHiddenByInit; ++s) {
        step([&] { f.shpErrLed(static_cast<int16_t>(s)).setVisible(false); });
        addRow(s);
    }
    bool customer1 = false;
    step([&] { customer1 = ctx_.circuit().iCustomer() == 1; });
    if (customer1) addRow(kE2State);
    addRow(kLastState);

    step([&] { g.setTextMatrix(0, 1, GetDBString("QuvDiagValue")); });
    step([&] {
        if (g.Rows() > 1) g.setRow(1);
    });
}

void StateView::SetState(int16_t NodeNr)
{
    control::DisplayForm& f = ctx_.form;
    form::Grid& g = f.grdGlobal;
    const LogSink sink = ctx_.logSink();
    const auto step = [&](auto&& s) { guardedStep(kSetStateLabel, sink, s); };

    elements::NodeEntryFlags v{};
    step([&] { v = f.QuvDiagNode(NodeNr).iNodeEntry(); });
    step([&] { f.frmStateDesc.setVisible(true); });
    step([&] { f.frmGraphDesc.setVisible(false); });
    Collection<bool> states;
    step([&] { states = ctx_.circuit().GetNodeStates(NodeNr); });
    for (int16_t i = 1; i <= 12; ++i) tryStep([&] { setLamp(f, i, false); }, [](const Failure&) {});
    Collection<Collection<std::string>> texts;
    step([&] { texts = GetStateTexts(); });
    cStateHelp.Clear();

    uint8_t A1 = 0, B1 = 0, A2 = 0;
    int16_t t = 0;
    step([&] { A1 = ctx_.circuit().cNodes.Item(NodeNr).lDiagData.InDataA1; });
    step([&] { B1 = ctx_.circuit().cNodes.Item(NodeNr).lDiagData.InDataB1; });
    step([&] { A2 = ctx_.circuit().cNodes.Item(NodeNr).lDiagData.InDataA2; });
    step([&] { t = static_cast<int16_t>(ctx_.circuit().cNodes.Item(NodeNr).lDiagData.ModType & 15); });

    bool showAll = false, customer1 = false;
    int16_t opModeHDW = 0;
    step([&] {
        const QuvCircuit& c = ctx_.circuit();
        showAll = c.bShowHideState;
        customer1 = c.iCustomer() == 1;
        opModeHDW = c.iOpModeHDW;
    });

    int32_t r = 1;
    int32_t k = 0;
    step([&] { g.setCol(1); });
    std::array<std::string, 13> T{};
    const auto text = [&](int s, int item) { return texts.Item(s).Item(item); };
    const auto flag = [&](int s) { return v[static_cast<std::size_t>(s - 1)] != 0; };

    for (int s = 1; s <= kLastState; ++s) {
        if (s == kE2State && !customer1) {
            ++k;
            continue;
        }
        if (!flag(s) && !showAll) {
            if (s == kLastState)
                --r;
            else
                ++k;
            continue;
        }
        step([&] { cStateHelp.Add(GetDBString("QuvDiagHelp" + std::to_string(s))); });
        step([&] {
            const bool value = states.Item(r + k);
            const StateRule& rule = kRules[static_cast<std::size_t>(s)];
            const auto slot = static_cast<std::size_t>(r);
            if (s == 5 && value) {
                T.at(slot) = GetDBString("QuvOpModeError");
                setLamp(f, r, true);
            } else if (s == 5) {
                // Operating-mode analysis: bit 3 of the first byte of each channel.
                const bool a = (A1 & 0x08) != 0;
                const bool b = (B1 & 0x08) != 0;
                if (a == b) {
                    T.at(slot) = GetDBString("QuvNoOpMode");
                    setLamp(f, r, t == opModeHDW);
                } else if (a) {
                    // Mode of channel A alone: the safety switch rows above do not apply.
                    if ((A1 & 0x10) == 0) {
                        if (flag(4)) setLamp(f, r - 1, false);
                        if (flag(1)) setLamp(f, 1, false);
                    }
                    T.at(slot) = text(5, 2);
                    setLamp(f, r, false);
                } else {
                    setLamp(f, r, false);
                    T.at(slot) = text(5, 1);
                }
            } else {
                const Outcome& o = value == rule.tested ? rule.holds : rule.fails;
                T.at(slot) = text(s, o.item);
                switch (o.lamp) {
                case Lamp::lit: setLamp(f, r, true); break;
                case Lamp::dark: setLamp(f, r, false); break;
                case Lamp::e2: setLamp(f, r, states.Item(6)); break;
                case Lamp::unchanged: break;
                }
            }
        });
        if (s != kLastState) ++r;
    }

    for (int32_t i = 1; i <= r; ++i) {
        step([&] { g.setRow(i); });
        step([&] { g.setText(T.at(static_cast<std::size_t>(i))); });
        step([&] { ctx_.sGridCache.set(i, T.at(static_cast<std::size_t>(i))); });
    }
    // Lamp positions are row positions, whatever state stands in the row.
    step([&] {
        if ((A2 & 0x01) == 1) setLamp(f, 10, false);
    });
    step([&] {
        if (t == 10) {
            setLamp(f, 1, false);
            setLamp(f, 4, false);
            setLamp(f, 5, false);
        }
    });
}

Collection<Collection<std::string>> StateView::GetStateTexts() const
{
    Collection<Collection<std::string>> texts;
    for (const auto& keys : kValueKeys) texts.Add({GetDBString(keys[0]), GetDBString(keys[1])});
    return texts;
}

void StateView::describeNoState()
{
    control::DisplayForm& f = ctx_.form;
    f.lblCaption.setCaption(GetDBString("QuvDiagNoState2analyze"));
    f.lblState.setCaption({});
    f.lblState.setVisible(false);
    f.lblComment.setCaption({});
}

void StateView::ShowHelpText()
{
    control::DisplayForm& f = ctx_.form;
    form::Grid& g = f.grdGlobal;
    g.setCol(0);
    std::string help = cStateHelp.Item(g.Row());
    f.lblCaption.setCaption(g.Text());
    g.setCol(1);
    const std::string value = g.Text();
    if (value == GetDBString("QuvNoOpMode")) {
        f.lblState.setCaption(GetDBString("QuvNoOpModeTxt"));
    } else if (value == GetDBString("QuvDiagNoE2AtTPX")) {
        f.lblState.setCaption(value);
        help = GetDBString("QuvDiagHelp11a");
    } else {
        f.lblState.setCaption(value);
    }
    f.lblComment.setCaption(helpComment(std::move(help)));
}

void StateView::grdGlobal_RowColChange()
{
    control::DisplayForm& f = ctx_.form;
    switch (ctx_.iViewType()) {
    case control::kViewState: {
        // Busy while describing: the cell moves of ShowHelpText come back here.
        ctx_.setiViewType(control::kViewBusy);
        try {
            f.grdGlobal.setCol(0);
            ShowHelpText();
        } catch (...) {
            // A row without a description (the heading) must not leave the view deaf.
            ctx_.setiViewType(control::kViewState);
            throw;
        }
        ctx_.setiViewType(control::kViewState);
        break;
    }
    case control::kViewError: {
        const Collection<std::string> d = ctx_.circuit().GetErrDescr(f.grdGlobal.Text());
        f.lblCaption.setCaption(d.Item(1));
        f.lblState.setCaption(d.Item(2));
        f.lblComment.setCaption(d.Item(3));
        break;
    }
    default: break;
    }
}

}  // namespace quv::views
