/*
 * Builds the display's fixed elements in three areas, the circuit view, the detail panel and the
 * legend strip, and gives them their starting places, colours and visibility. Nodes, lines, lamps
 * and legend labels are arrays around an element 0; further nodes come from makeNode, and load
 * handlers keep the stacking order right. The views move and hide these elements at run time, and
 * homeStrips and restoreCircuitView put back the parts the circuit view needs. Nodes reach the
 * host through one listener, which the form remembers for nodes loaded later.
 */
#include "control/displayform.h"

#include "diagnosis/quvcircuit.h"

#include <tuple>

#include "elements/icofileloader.h"

namespace quv::control {

using namespace form;

namespace {

// Colours hold red in the lowest byte, then green, then blue, so 0x0000FF is red and 0x00FFFF
// yellow.
constexpr Color white = 0xFFFFFF;
constexpr Color lightGrey = 0xC0C0C0;
constexpr Color red = 0x0000FF;

template <class T>
std::unique_ptr<T> element0(const char* name, Element& parent)
{
    auto e = std::make_unique<T>(name, &parent);
    return e;
}

std::unique_ptr<Line> lineTemplate(const char* name, Element& parent)
{
    auto l = element0<Line>(name, parent);
    l->setBorderWidth(3);
    l->setVisible(false);
    return l;
}

// ConfigView::SetConfTree skips lamp 0 when it hides the lamps, so it does not restore the hidden
// state set here.
std::unique_ptr<Shape> lampTemplate(Element& parent)
{
    auto s = element0<Shape>("shpErrLed", parent);
    s->setGeometry(350, 1030, 210, 225);
    s->setShape(ShapeKind::Circle);
    s->setBackStyle(form::BackStyleCode::Opaque);
    s->setBackColor(red);
    s->setBorderColor(0);
    s->setVisible(false);
    return s;
}

// The captions passed in are text keys such as "QuvDiagMarkedNode", which are set as they are; no
// lookup happens here.
void legendLabel(Label& l, double left, double top, double width, const char* caption)
{
    l.setGeometry(left, top, width, 225);
    l.setCaption(caption);
    l.setBackStyle(form::BackStyleCode::Transparent);
}

void square(Shape& s, double left, double top, Color c)
{
    s.setGeometry(left, top, 210, 210);
    s.setShape(ShapeKind::Square);
    s.setBackStyle(form::BackStyleCode::Opaque);
    s.setBackColor(c);
    s.setBorderColor(0);
}

void bold(Label& l, double size)
{
    l.setFontBold(true);
    l.setFontSize(size);
}

}  // namespace

// A swatch promises the colour the tiles and the legend take for its number, so the list is
// the circuit model's palette itself, not a table of its own.
const std::array<Color, 16> DisplayForm::colorlist = [] {
    std::array<Color, 16> list{};
    // Entry k is colour number k, while ConfigView::swatchOf returns the number plus one because 0
    // means no image: the text "5" gives image 6, which stands for entry 5. This runs during
    // static initialisation, so GetColor must not depend on objects that another source file
    // initialises at run time.
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = QuvCircuit::GetColor(static_cast<int32_t>(k));
    return list;
}();

DisplayForm::DisplayForm() : DisplayForm(elements::defaultIconLoader()) {}

// Members are constructed in the order the class declares them, not in the order of this list, so
// a parent must be declared ahead of the elements that take its address. The node factory captures
// this form and uses icons_ at each load, so the loader must outlive the form.
DisplayForm::DisplayForm(elements::IconLoader& icons)
    : Form("QuvDiagDisplay", designWidth, designHeight),
      icons_(icons),
      picContainer("picContainer", PanelKind::PictureBox, &root()),
      picture1("picture1", PanelKind::PictureBox, &picContainer),
      picRobot("picRobot", PanelKind::PictureBox, &picture1),
      lblRobot("lblRobot", &picRobot),
      picNodeNr("picNodeNr", PanelKind::PictureBox, &picture1),
      LblNodeNr("LblNodeNr", &picNodeNr),
      QuvDiagNode(std::make_unique<elements::QuvDiagNode>("QuvDiagNode", nullptr, icons),
                  [this](const elements::QuvDiagNode& e0) { return makeNode(e0); }),
      LineH(lineTemplate("LineH", picture1)),
      LineV(lineTemplate("LineV", picture1)),
      VScroll1("VScroll1", Orientation::Vertical, &picContainer),
      HScroll1("HScroll1", Orientation::Horizontal, &picContainer),
      shpDummy("shpDummy", PanelKind::PictureBox, &picContainer),
      Label1("Label1", &picContainer),
      Picture2("Picture2", PanelKind::PictureBox, &root()),
      txtDesc("txtDesc", &Picture2),
      lblStateRobot("lblStateRobot", &Picture2),
      lblStateNodeNr("lblStateNodeNr", &Picture2),
      frmConfView("frmConfView", PanelKind::Frame, &Picture2),
      lblShow("lblShow", &frmConfView),
      lblGridGlobal("lblGridGlobal", &frmConfView),
      grdGlobal("grdGlobal", &frmConfView),
      shpErrLed(lampTemplate(frmConfView)),
      Line1("Line1", &frmConfView),
      lblGridNode("lblGridNode", &frmConfView),
      lblNodeL1("lblNodeL1", &frmConfView),
      grdNode("grdNode", &frmConfView),
      trvConfQuv("trvConfQuv", &frmConfView),
      txtEditBox("txtEditBox", &frmConfView),
      frmDescript("frmDescript", PanelKind::Frame, &frmConfView),
      lblCaption("lblCaption", &frmDescript),
      lblState("lblState", &frmDescript),
      lblComment("lblComment", &frmDescript),
      Picture3("Picture3", PanelKind::PictureBox, &root()),
      frmGraphDesc("frmGraphDesc", PanelKind::Frame, &Picture3),
      shpMarkedNode("shpMarkedNode", &frmGraphDesc),
      shpNodeNotReady("shpNodeNotReady", &frmGraphDesc),
      shpNodeErrror("shpNodeErrror", &frmGraphDesc),
      shpNodeReady("shpNodeReady", &frmGraphDesc),
      lblGraphDesc(element0<Label>("lblGraphDesc", frmGraphDesc)),
      frmStateDesc("frmStateDesc", PanelKind::Frame, &Picture3),
      shpStateLed("shpStateLed", &frmStateDesc),
      shpStateNotRelevant("shpStateNotRelevant", &frmStateDesc),
      lblStateDesc(element0<Label>("lblStateDesc", frmStateDesc)),
      Timer1("Timer1", &root())
{
    root().setBorderStyle(form::BorderStyleCode::None);

    // Circuit view.
    picContainer.setGeometry(0, 0, 7800, 5415);
    picContainer.setBorderStyle(form::BorderStyleCode::None);
    picContainer.setBackColor(white);
    picture1.setGeometry(0, 0, 7800, 5415);
    picture1.setBorderStyle(form::BorderStyleCode::None);
    picture1.setBackColor(white);
    // Both strips share one layout and differ only in their left edge.
    for (auto [strip, label, left] : {std::tuple{&picRobot, &lblRobot, robotStripLeft}, std::tuple{&picNodeNr, &LblNodeNr, nodeNrStripLeft}}) {
        strip->setGeometry(left, stripTop, stripWidth, stripHeight);
        strip->setBackColor(white);
        label->setGeometry(30, 15, 1320, 225);
        label->setBackStyle(form::BackStyleCode::Transparent);
        label->setAlignment(form::AlignmentCode::Center);
        label->setFontBold(true);
    }
    // Node 0 was constructed without a parent and joins picture1 only here. It stays hidden as the
    // template; makeNode does not copy that state.
    QuvDiagNode(0).setParent(&picture1);
    QuvDiagNode(0).setVisible(false);
    // Lines lie beneath the node elements and the strips stay above them, whatever the order
    // of loading.
    LineH.loaded.connect([this](int16_t i) { LineH(i).lower(); });
    LineV.loaded.connect([this](int16_t i) { LineV(i).lower(); });
    QuvDiagNode.loaded.connect([this](int16_t) {
        picRobot.raise();
        picNodeNr.raise();
    });
    // Node 0 entered picture1 after the strips did, so they are raised once here too, without
    // waiting for a load.
    picRobot.raise();
    picNodeNr.raise();

    // The bars end flush with the 7800 by 5415 container: 7545 + 255 = 7800 and 5160 + 255 = 5415.
    // They stop at 5130 and 7515, where shpDummy's 285 by 285 square fills the corner, so a change
    // to one size means changing all three.
    VScroll1.setGeometry(7545, 0, 255, 5130);
    VScroll1.setMin(1);
    VScroll1.setMax(100);
    VScroll1.setVisible(false);
    HScroll1.setGeometry(0, 5160, 7515, 255);
    HScroll1.setMin(0);
    HScroll1.setMax(100);
    HScroll1.setVisible(false);
    shpDummy.setGeometry(7515, 5130, 285, 285);
    shpDummy.setBorderStyle(form::BorderStyleCode::None);
    shpDummy.setVisible(false);
    Label1.setGeometry(1800, 2400, 4200, 495);
    Label1.setCaption("New View.....");
    Label1.setAlignment(form::AlignmentCode::Center);
    Label1.setBackStyle(form::BackStyleCode::Transparent);
    bold(Label1, 12);
    Label1.setVisible(false);

    // Detail panel.
    Picture2.setGeometry(0, detailParkedTop, 7800, 5400);
    Picture2.setBorderStyle(form::BorderStyleCode::None);
    txtDesc.setGeometry(150, 300, 3800, 2500);
    txtDesc.setMultiLine(true);
    txtDesc.setLocked(true);
    lblStateRobot.setGeometry(150, 3000, 3800, 255);
    bold(lblStateRobot, 8.25);
    lblStateNodeNr.setGeometry(150, 3300, 3800, 255);
    bold(lblStateNodeNr, 8.25);
    frmConfView.setGeometry(4000, 0, 3800, 5400);
    lblShow.setGeometry(300, 315, 3105, 300);
    bold(lblShow, 9.75);
    lblGridGlobal.setGeometry(600, 560, 2860, 225);
    grdGlobal.setGeometry(600, 800, 2860, 251 + 12 * 241);
    grdGlobal.setColWidth(0, 1850);
    grdGlobal.setColWidth(1, 1000);
    grdGlobal.setScrollBars(form::ScrollBarsCode::Vertical);
    Line1.setPoints(150, 3350, 3650, 3350);
    lblGridNode.setGeometry(600, 3400, 2860, 225);
    lblNodeL1.setGeometry(600, 3650, 2860, 225);
    grdNode.setGeometry(600, 3900, 2860, 1300);
    grdNode.setColWidth(0, 1850);
    grdNode.setColWidth(1, 1000);
    grdNode.setScrollBars(form::ScrollBarsCode::Vertical);
    // The tree shares its area with the grids, so a view shows one and hides the other.
    // ConfigView::ShowConf sets top, height and width again but not the left edge, which comes
    // from here.
    trvConfQuv.setGeometry(400, 800, 3000, 4300);
    trvConfQuv.setImageList(std::string(colorlistName));
    // With manual editing a label opens only through StartLabelEdit, which lets
    // ConfigView::keyDown keep categories out of editing.
    trvConfQuv.setLabelEdit(form::LabelEditCode::Manual);
    trvConfQuv.setVisible(false);
    txtEditBox.setGeometry(400, 800, 3000, 285);
    txtEditBox.setVisible(false);
    frmDescript.setGeometry(150, 3500, 3250, 1200);
    lblCaption.setGeometry(90, 240, 3000, 495);
    bold(lblCaption, 8.25);
    lblState.setGeometry(90, 510, 3000, 240);
    lblComment.setGeometry(90, 750, 3000, 300);

    // Legend strip.
    Picture3.setGeometry(0, 5475, 7800, 375);
    Picture3.setBorderStyle(form::BorderStyleCode::None);
    Picture3.setBackColor(lightGrey);
    // Both legend frames have the same place in the strip, so only one may be visible at a time;
    // the graph legend is the one shown at first.
    frmGraphDesc.setGeometry(-90, 15, 7800, 350);
    frmGraphDesc.setBackColor(lightGrey);
    // The squares stand 1900 apart, and each label starts 255 to the right of its square. Label i
    // is placed by the same step: i = 2 gives 480 + 3800 = 4280, next to the red square at 4025,
    // with graphKeys[1], "QuvDiagNodeError".
    square(shpMarkedNode, 225, 60, 0x00FF00);
    square(shpNodeNotReady, 2125, 60, 0x00FFFF);
    square(shpNodeErrror, 4025, 60, red);
    square(shpNodeReady, 5925, 60, elements::QuvDiagNode::cyan);
    legendLabel(lblGraphDesc(0), 480, 60, 1500, "QuvDiagMarkedNode");
    const char* graphKeys[] = {"QuvDiagNodeNotReady", "QuvDiagNodeError", "QuvDiagNodeReady"};
    for (int16_t i = 1; i <= 3; ++i) {
        Label& l = lblGraphDesc.addDesigned(i);
        legendLabel(l, 480 + 1900.0 * i, 60, 1500, graphKeys[i - 1]);
        l.setVisible(true);
    }
    frmStateDesc.setGeometry(-90, 15, 7800, 350);
    frmStateDesc.setBackColor(lightGrey);
    frmStateDesc.setVisible(false);
    // Size, shape and colours repeat those of lampTemplate, so the legend shows the lamp as it
    // looks in the panel; change both together.
    shpStateLed.setGeometry(225, 45, 210, 225);
    shpStateLed.setShape(ShapeKind::Circle);
    shpStateLed.setBackStyle(form::BackStyleCode::Opaque);
    shpStateLed.setBackColor(red);
    shpStateLed.setBorderColor(0);
    // The fill equals the strip's own grey, so only the black border makes this square visible.
    square(shpStateNotRelevant, 2775, 45, lightGrey);
    legendLabel(lblStateDesc(0), 435, 60, 2025, "QuvDiagInputNotReady");
    Label& notRelevant = lblStateDesc.addDesigned(1);
    legendLabel(notRelevant, 3015, 45, 2715, "QuvDiagInputNotRelevant");
    notRelevant.setVisible(true);

    Timer1.setInterval(200);
    // The form does not start polling by itself; DisplayContext::polling switches this timer on.
    Timer1.setEnabled(false);
}

// Puts back both strips, whereas restoreCircuitView moves only picRobot, the one
// ConfigView::ShowConf shifts to 100, 3000.
void DisplayForm::homeStrips()
{
    picRobot.setLeft(robotStripLeft);
    picRobot.setTop(stripTop);
    picNodeNr.setLeft(nodeNrStripLeft);
    picNodeNr.setTop(stripTop);
}

// Undoes what another view did to the panel, the legend and picRobot. Elements inside the parked
// panel, except lblState, keep their visibility, so the next view that uses the panel has to set
// what it needs.
void DisplayForm::restoreCircuitView()
{
    Picture2.setTop(detailParkedTop);
    Picture3.setVisible(true);
    lblState.setVisible(true);
    frmStateDesc.setVisible(false);
    frmGraphDesc.setVisible(true);
    picRobot.setLeft(robotStripLeft);
    picRobot.setTop(stripTop);
}

// Existing nodes, node 0 included, are told at once, and the stored pointer serves the nodes
// makeNode creates later; without either step some nodes would keep an old listener. The form does
// not own the listener.
void DisplayForm::setNodeListener(elements::NodeListener* listener)
{
    nodeListener_ = listener;
    for (elements::QuvDiagNode& n : QuvDiagNode) n.setListener(listener);
}

// The switch reads as off while no graphState_ function is set. It captures the form, so a node
// must not outlive it.
std::unique_ptr<elements::QuvDiagNode> DisplayForm::makeNode(const elements::QuvDiagNode& e0)
{
    // A loaded node starts in its initial state, with the template's place and size only.
    // The element asks the form for the switch, so a later start's GraphState reaches it.
    auto n = std::make_unique<elements::QuvDiagNode>(e0.name(), [this] { return graphState_ && graphState_(); }, icons_, nodeListener_);
    n->setGeometry(e0.Left(), e0.Top(), e0.Width(), e0.Height());
    return n;
}

}  // namespace quv::control
