#pragma once
// The form of the control: every named widget with its design values, in its container. The
// control itself is the root (7800 x 5850 twips). Behaviour lives in the pieces that drive these
// widgets; this class only builds them and keeps the control arrays supplied.
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "elements/quvdiagnode.h"
#include "form/controlarray.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/label.h"
#include "form/line.h"
#include "form/panel.h"
#include "form/scrollbar.h"
#include "form/shape.h"
#include "form/textbox.h"
#include "form/timer.h"
#include "form/tree.h"

namespace quv::elements {
class IconLoader;
class NodeListener;
}  // namespace quv::elements

namespace quv::control {

class DisplayForm : public form::Form {
    // First, so that the node template can be made with them.
    elements::IconLoader& icons_;
    elements::NodeListener* nodeListener_ = nullptr;
    std::function<bool()> graphState_;

public:
    static constexpr double designWidth = 7800;
    static constexpr double designHeight = 5850;
    // Home positions of the two strips on the canvas (the large layout's scrolling moves them
    // along with the canvas, so that they stay in place on screen).
    static constexpr double robotStripLeft = 2500;
    static constexpr double nodeNrStripLeft = 4000;
    static constexpr double stripTop = 40;
    static constexpr double stripWidth = 1400;
    static constexpr double stripHeight = 285;
    // The top edge that parks the detail panel below the visible area (the control is wider
    // than high, so its width lies below its bottom edge).
    static constexpr double detailParkedTop = designWidth;

    // Puts picRobot and picNodeNr back at their home positions.
    void homeStrips();
    // The panels as the circuit view shows them: the detail panel parked, the legend strip with
    // the node legend (and lblState) shown instead of the input legend, picRobot at home.
    // picNodeNr keeps its place.
    void restoreCircuitView();

    // The tree's image list, by the name the tree refers to it: swatch k (1-based) shows colour
    // number k - 1 in exactly the colour GetColor gives it.
    static constexpr std::string_view colorlistName = "colorlist";
    static const std::array<form::Color, 16> colorlist;

    // icons checks the icon files of the node elements; it must outlive the form.
    explicit DisplayForm(elements::IconLoader& icons);
    DisplayForm();

    // Node elements ask this for the state-lamp switch: when they are loaded (it fixes whether
    // their indicator is shown) and whenever they refresh or create lamps. Without a source the
    // switch is off.
    void setGraphStateSource(std::function<bool()> source) { graphState_ = std::move(source); }
    // Hears the events of every node element, loaded now or later.
    void setNodeListener(elements::NodeListener* listener);

    form::Panel& QuvDiagDisplay() noexcept { return root(); }

    // The circuit view: the viewport, the canvas inside it and what lies on the canvas.
    form::Panel picContainer;
    form::Panel picture1;
    form::Panel picRobot;
    form::Label lblRobot;
    form::Panel picNodeNr;
    form::Label LblNodeNr;
    form::ControlArray<elements::QuvDiagNode> QuvDiagNode;
    form::ControlArray<form::Line> LineH;
    form::ControlArray<form::Line> LineV;
    form::ScrollBar VScroll1;
    form::ScrollBar HScroll1;
    form::Panel shpDummy;
    form::Label Label1;

    // The detail panel shared by the state, error and configuration views; parked below the
    // visible area until a view opens.
    form::Panel Picture2;
    form::TextBox txtDesc;
    form::Label lblStateRobot;
    form::Label lblStateNodeNr;
    form::Panel frmConfView;
    form::Label lblShow;
    form::Label lblGridGlobal;
    form::Grid grdGlobal;
    form::ControlArray<form::Shape> shpErrLed;
    form::Line Line1;
    form::Label lblGridNode;
    form::Label lblNodeL1;
    form::Grid grdNode;
    form::Tree trvConfQuv;
    form::TextBox txtEditBox;
    form::Panel frmDescript;
    form::Label lblCaption;
    form::Label lblState;
    form::Label lblComment;

    // The legend strip: the node legend of the circuit view, the input legend of the state view.
    form::Panel Picture3;
    form::Panel frmGraphDesc;
    form::Shape shpMarkedNode;
    form::Shape shpNodeNotReady;
    form::Shape shpNodeErrror;
    form::Shape shpNodeReady;
    form::ControlArray<form::Label> lblGraphDesc;
    form::Panel frmStateDesc;
    form::Shape shpStateLed;
    form::Shape shpStateNotRelevant;
    form::ControlArray<form::Label> lblStateDesc;

    // The poll timer.
    form::Timer Timer1;

private:
    std::unique_ptr<elements::QuvDiagNode> makeNode(const elements::QuvDiagNode& element0);
};

}  // namespace quv::control
