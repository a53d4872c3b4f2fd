// SetView and the two layouts of the circuit view: one algorithm, the differences in LayoutStyle.
#include "graph/circuitlayout.h"

#include <memory>

#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "elements/quvdiagnode.h"
#include "form/uiloop.h"
#include "graph/nodetext.h"
#include "graph/nodetypes.h"
#include "platform/inifile.h"
#include "support/basic.h"
#include "support/guarded.h"
#include "support/language.h"

namespace quv::graph {

namespace {

constexpr const char* kLayoutLabel = " QuvDiagDisplay.SetCircuit :";
constexpr const char* kSetViewLabel = " QuvDisplayOCX.SetView :";
// Operating-mode selector: this bit of the first input byte of channel A resp. B.
constexpr uint8_t kModeBit = 8;
// The scroll bars' remembered positions of an unscrolled canvas.
constexpr int16_t kHomeHScroll = 0;
constexpr int16_t kHomeVScroll = 1;
// Between a scroll bar and the edge of the visible area, and between the bars.
constexpr double kBarGap = 30;

}  // namespace

elements::QuvDiagNode& CircuitLayout::node(int16_t i) { return ctx_.form.QuvDiagNode(i); }

ViewGrid CircuitLayout::SetView(int16_t n)
{
    ViewGrid view;
    if (n >= 1 && n <= 3) view = {1, n, {}};
    else if (n == 4) view = {2, 2, {}};
    else if (n == 5 || n == 6) view = {2, 3, {}};
    else if (n >= 7 && n <= 9) view = {3, 3, {}};
    else if (n >= 10 && n <= 12) view = {3, 4, {}};
    else if (n >= 13 && n <= 16) view = {4, 4, {}};
    else view = {4, static_cast<int16_t>(n > 0 ? (n + 3) / 4 : 0), {}};

    tryStep(
        [&] {
            NodeGrid grid(view.rows, view.columns);
            // Serpentine: odd rows from the left, even rows from the right; cells after the last
            // node stay empty.
            int16_t k = 1;
            for (int16_t r = 1; r <= view.rows; ++r) {
                for (int16_t i = 1; i <= view.columns; ++i) {
                    const int16_t c = r % 2 == 1 ? i : static_cast<int16_t>(view.columns + 1 - i);
                    if (k <= n) grid(r, c) = k++;
                }
            }
            view.numbering = std::move(grid);
        },
        [&](const Failure& f) {
            ctx_.cErrColl()->Add(GetDBString("QuvFatalERR"));
            ctx_.log(kSetViewLabel + f.description());
            ctx_.raiseQuvDiagError();
        });
    return view;
}

bool CircuitLayout::SetCircuit() { return build(kLargeLayout); }

bool CircuitLayout::SetCircuitCompact() { return build(kCompactLayout); }

bool CircuitLayout::build(const LayoutStyle& style)
{
    bool built = false;
    tryStep([&] { built = layOut(style); },
            [&](const Failure& f) {
                // Elements loaded so far stay loaded.
                ctx_.log(kLayoutLabel + f.description());
                built = false;
                ctx_.raiseQuvDiagError();
            });
    return built;
}

bool CircuitLayout::layOut(const LayoutStyle& style)
{
    control::DisplayForm& f = ctx_.form;
    QuvCircuit& c = ctx_.circuit();
    if (style.homeStrips) f.homeStrips();
    // Ticks and host calls may run between the steps of a layout.
    ctx_.loop.doEvents();
    operatingMode();

    const int16_t n = CInt(c.cNodes.Count());
    ViewGrid view = SetView(n);
    NodeGrid grid(view.rows, view.columns);
    for (int16_t r = 1; r <= view.rows; ++r)
        for (int16_t col = 1; col <= view.columns; ++col) grid(r, col) = view.numbering(r, col);
    iNodeGrid_ = std::move(grid);
    ctx_.iColNr = view.columns;
    ctx_.iRowNr = view.rows;
    if (style.scrollable) {
        vScrollPos = kHomeVScroll;
        hScrollPos = kHomeHScroll;
    }

    elements::QuvDiagNode& e0 = node(0);
    e0.setHeight(style.elementHeight);
    e0.setWidth(style.elementWidth);
    e0.setiSize(style.templateSize);
    c.iRobNr = 1;

    if (style.scrollable) {
        f.picture1.setHeight(e0.Height() * (ctx_.iRowNr + 2));
        f.picture1.setWidth(e0.Width() * (ctx_.iColNr / 3.0 * 2 + ctx_.iColNr));
        if (n > kLargeViewNodes) {
            f.VScroll1.setVisible(true);
            f.VScroll1.setSmallChange(CInt(static_cast<double>(f.VScroll1.Max()) / (ctx_.iRowNr - 2)));
            f.VScroll1.setLargeChange(f.VScroll1.SmallChange());
            f.HScroll1.setSmallChange(CInt(static_cast<double>(f.HScroll1.Max()) / (ctx_.iColNr - 2)));
            f.HScroll1.setLargeChange(f.HScroll1.SmallChange());
            f.HScroll1.setVisible(true);
            f.shpDummy.setVisible(true);
            f.VScroll1.setValue(kHomeVScroll);
            f.HScroll1.setValue(kHomeHScroll);
            f.VScroll1.setHeight(f.picContainer.Height() - f.HScroll1.Height() - kBarGap);
            f.HScroll1.setWidth(f.picContainer.Width() - f.VScroll1.Width() - kBarGap);
            f.shpDummy.setTop(f.VScroll1.Height());
            f.shpDummy.setLeft(f.HScroll1.Width());
        }
    } else {
        f.VScroll1.setVisible(false);
        f.HScroll1.setVisible(false);
        f.picture1.setHeight(f.picContainer.Height());
        f.picture1.setWidth(f.picContainer.Width());
    }
    if (n < 1 || n > kMaxNodes) return false;

    const double rowStep = Round(f.root().Height() / style.rowStepDivisor + 50);
    const double columnStep = Round(f.root().Width() / style.columnStepDivisor * style.columnStepFactor);
    std::string typeName;
    for (int16_t r = 1; r <= view.rows; ++r) {
        for (int16_t col = 1; col <= view.columns; ++col) {
            const int16_t nr = iNodeGrid_(r, col);
            if (nr != 0) buildNode(style, nr, r, col, rowStep, columnStep, typeName);
        }
    }

    if (style.scrollable) {
        if (n > 9) f.picture1.setWidth(f.picture1.Width() + e0.Width() / 3 * 2);
        else f.picture1.setWidth(f.picContainer.Width());
    }
    robotGroups(n);
    f.lblRobot.setCaption("");
    std::string robot = node(1).strRobot;
    NewRobot(robot);
    SetLines(view.rows, view.columns);
    SetNodeLinks(view.rows, view.columns);
    legend();
    return true;
}

void CircuitLayout::operatingMode()
{
    QuvCircuit& c = ctx_.circuit();
    bool a = false;
    bool b = false;
    for (const auto& e : c.cNodes) {
        a = a || (e.value.lDiagData.InDataA1 & kModeBit) != 0;
        b = b || (e.value.lDiagData.InDataB1 & kModeBit) != 0;
    }
    // Both or neither: ambiguous; a mode of -1 stays.
    if (a == b) {
        if (c.iOPMode != -1) c.iOPMode = 0;
    } else {
        c.iOPMode = b ? 1 : 2;
    }
}

void CircuitLayout::buildNode(const LayoutStyle& style, int16_t nr, int16_t row, int16_t column, double rowStep,
                              double columnStep, std::string& typeName)
{
    QuvCircuit& c = ctx_.circuit();
    ctx_.loop.doEvents();
    // A node without a record keeps the type name of the node before it.
    tryStep([&] { typeName = nodeTypeName(typeCode(c.cNodes.Item(nr))); }, [](const Failure&) {});

    elements::QuvDiagNode& e = ctx_.form.QuvDiagNode.Load(nr);
    const double w = ctx_.iColNr > 2 ? 0 : e.Width();
    // The type's hide list, else that of a record keyed by the missing-value marker; without
    // either every input counts.
    if (c.cNodeIniData.Exists(typeName)) e.setiNodeEntry(c.cNodeIniData.Item(typeName)[4]);
    else if (c.cNodeIniData.Exists(kMissingValue)) e.setiNodeEntry(c.cNodeIniData.Item(kMissingValue)[4]);
    SetNodeConfig(nr);

    const double K = Round(e.Width() * 1.2);
    e.setTop(e.Height() * (row - 1) + rowStep * row);
    e.setLeft(column * columnStep + (column - 1) * K + style.leftMargin + w);
    if (style.writeElementSize) e.setiSize(kSizeLarge);
    e.iIsError = c.IsNodeState(nr, e.iNodeEntry());
    // The lamps show the inputs of the image read now from the first picture on, not the
    // template's look until the first changed poll.
    e.setNodeStates(std::make_shared<Collection<bool>>(c.GetNodeStates(nr)));
    e.SetIcon();
    e.setVisStates(visibleStates(e.SVIS));
    e.SetVisState();
    e.setSLABEL1(translatedLabel(e.SLABEL1()));
    e.setSLABEL2(translatedLabel(e.SLABEL2()));
    e.setbMarked(false);
    e.setVisible(true);
    e.strRobot = c.GetMyRobot(nr);
    e.iNodeNr = nr;
    if (nr == 1) {
        e.setbMarked(true);
        c.iMarkedNode = 1;
    }
}

void CircuitLayout::legend()
{
    control::DisplayForm& f = ctx_.form;
    elements::QuvDiagNode& e1 = node(1);
    f.shpMarkedNode.setBackColor(e1.iOKColor);
    f.shpNodeNotReady.setBackColor(e1.iNRColor);
    f.shpNodeErrror.setBackColor(e1.iErrColor());
    f.shpNodeReady.setBackColor(e1.iOKColor);
}

}  // namespace quv::graph
