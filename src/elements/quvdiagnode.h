#pragma once
// The node element: the picture of one node of the circuit (a coloured panel with icon, two
// labels, the circuit line through it and, when the state lamps are switched on, a state
// indicator) and the record of per-node data that layout, refresh and navigation set and read.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "elements/hidelist.h"
#include "elements/quvdiagstate.h"
#include "form/label.h"
#include "form/line.h"
#include "form/panel.h"
#include "form/picture.h"
#include "form/shape.h"
#include "support/collection.h"
#include "support/nodedisplaystate.h"

namespace quv::elements {

class IconLoader;
class NodeListener;

class QuvDiagNode : public form::Panel {
public:
    static constexpr form::Color cyan = 0xFFFF00;
    static constexpr double initialWidth = 1400;
    static constexpr double initialHeight = 1900;
    static constexpr std::string_view builtinSmall = "builtin:StandardSm";
    static constexpr std::string_view builtinLarge = "builtin:StandardBg";
    // iSize: the large picture shows both labels; any value but kSizeLarge is small.
    static constexpr int16_t kSizeSmall = 0;
    static constexpr int16_t kSizeLarge = 1;

    // graphState answers the process-wide switch of the state lamps: its value at creation
    // decides once whether the indicator is shown; refreshing and creating lamps ask it anew,
    // as the switch is taken over again at every start. An empty source means off. icons checks
    // icon files; it must outlive the element.
    QuvDiagNode(std::string name, std::function<bool()> graphState, IconLoader& icons, NodeListener* listener = nullptr);
    QuvDiagNode(const QuvDiagNode&) = delete;

    bool isNamingScope() const override { return true; }
    bool graphState() const { return graphState_ && graphState_(); }
    void setListener(NodeListener* l) noexcept { listener_ = l; }

    // Keys of the states shown as lamps, in display order; read before any write: a new empty
    // collection, which is kept.
    std::shared_ptr<Collection<std::string>> VisStates();
    void setVisStates(std::shared_ptr<Collection<std::string>> c) { visStates_ = std::move(c); }
    // The node's input states as truth values (items 1 to 9 and 11 are read here).
    std::shared_ptr<Collection<bool>> NodeStates();
    void setNodeStates(std::shared_ptr<Collection<bool>> c) { nodeStates_ = std::move(c); }

    // The node's display state (a NodeDisplayState), stored for the refresh.
    int16_t iIsError = kNodeReady;
    // Stored only.
    int16_t iNodeNr = 0;
    std::string SNOTE;
    std::string SVIS;
    int16_t pPosX = 0;
    int16_t pPosY = 0;
    int16_t pVisX = 0;
    int16_t pVisY = 0;
    int16_t iLineSize = 0;
    form::Color iRobColor = 0;
    form::Color iOKColor = 0;
    form::Color iNRColor = 0;
    int16_t iNodeBefore = 0;
    int16_t iNodeAfter = 0;
    int16_t iNodeOver = 0;
    int16_t iNodeUnder = 0;
    std::string sIconS;
    std::string sIconPath;
    std::string sIconB;
    std::string strRobot;

    // The label texts; writing shows the label in the large size only.
    const std::string& SLABEL1() const noexcept { return sLabel1_; }
    const std::string& SLABEL2() const noexcept { return sLabel2_; }
    void setSLABEL1(std::string s);
    void setSLABEL2(std::string s);

    // The start of the circuit line, rounded; nothing writes them.
    int16_t pLinePosX() const;
    int16_t pLinePosY() const;

    // kSizeLarge or small (any other value); writing places the panel and shows or hides the labels.
    int16_t iSize() const noexcept { return iSize_; }
    void setiSize(int16_t v);

    // Writing also sets the indicator's active colour.
    form::Color iErrColor() const noexcept { return iErrColor_; }
    void setiErrColor(form::Color c);

    // Writing reads a hide list with parseHideList ("3,7" hides inputs 3 and 7).
    const NodeEntryFlags& iNodeEntry() const noexcept { return flags_; }
    void setiNodeEntry(std::string_view hideList);

    // Writing recolours and reframes the element and raises NewRobot, every time.
    bool bMarked() const noexcept { return bMarked_; }
    void setbMarked(bool m);

    // Loads the icon of the current size; false (built-in picture, SendError 1) when the file
    // cannot be loaded. An empty path shows no picture and counts as success.
    bool SetIcon();
    // Creates the indicator's lamps from VisStates (only with the state lamps switched on).
    void SetVisState();
    // A negative color sets the frame to -color and nothing else; otherwise the lamps (when
    // switched on and the node has state data) and the panel and labels take color. Always
    // false.
    bool RefreshNode(int32_t color);

    // The collection last handed to the indicator by RefreshNode.
    const Collection<bool>& stateCollection() const noexcept { return states_; }

    QuvDiagState& stateIndicator() noexcept { return indicator_; }
    const QuvDiagState& stateIndicator() const noexcept { return indicator_; }

    form::Shape Shape1;
    form::Label Label1;
    form::Label Label2;
    form::Picture icoViewIcon;
    form::Line Line1;
    form::Picture StandardSm;
    form::Picture StandardBg;

    void writeProperties(JsonWriter& w) const override;

private:
    void paint(form::Color c);
    void arrangeLamps(int32_t count);
    void raiseNewRobot();

    std::function<bool()> graphState_;
    IconLoader& icons_;
    NodeListener* listener_;
    QuvDiagState indicator_;
    std::shared_ptr<Collection<std::string>> visStates_;
    std::shared_ptr<Collection<bool>> nodeStates_;
    Collection<bool> states_;
    std::string sLabel1_;
    std::string sLabel2_;
    int16_t iSize_ = kSizeSmall;
    form::Color iErrColor_ = 0;
    NodeEntryFlags flags_;
    bool bMarked_ = false;
};

}  // namespace quv::elements
