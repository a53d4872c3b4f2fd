#include "elements/quvdiagnode.h"

#include <limits>
#include <optional>

#include "elements/iconloader.h"
#include "elements/nodelistener.h"
#include "form/formfailures.h"
#include "support/basic.h"
#include "support/json.h"
#include "support/text.h"

namespace quv::elements {

namespace {

// The band of the tile the lamps may fill, in twips of the element. Large: between the icon
// (bottom 855) and the first label (top 1320), centred, within the panel's border. Small: below
// the icon (bottom 615) to just above the element's lower edge, where no labels are shown.
struct LampBand {
    double top, bottom, width;
};
constexpr LampBand largeBand{870, 1305, 1000};
constexpr LampBand smallBand{630, 850, 600};

}  // namespace

QuvDiagNode::QuvDiagNode(std::string name, std::function<bool()> graphState, IconLoader& icons, NodeListener* listener)
    : form::Panel(std::move(name), form::PanelKind::UserControl),
      Shape1("Shape1", this),
      Label1("Label1", this),
      Label2("Label2", this),
      icoViewIcon("icoViewIcon", this),
      Line1("Line1", this),
      StandardSm("StandardSm", this),
      StandardBg("StandardBg", this),
      graphState_(std::move(graphState)),
      icons_(icons),
      listener_(listener),
      indicator_("QuvDiagState", this)
{
    flags_.fill(vbTrue);
    setGeometry(0, 0, initialWidth, initialHeight);
    // The margin around the panel shows this colour: it is the frame.
    setBackColor(cyan);
    setBorderStyle(form::BorderStyleCode::None);

    Shape1.setGeometry(80, 80, 1100, 1700);
    Shape1.setBackStyle(form::BackStyleCode::Opaque);
    Shape1.setBackColor(cyan);

    for (form::Label* l : {&Label1, &Label2}) {
        l->setFontName("Arial");
        l->setFontSize(6.75);
        l->setAlignment(form::AlignmentCode::Center);
        l->setBackStyle(form::BackStyleCode::Opaque);
        l->setBackColor(cyan);
    }
    Label1.setGeometry(135, 1320, 1035, 225);
    Label2.setGeometry(120, 1500, 1155, 330);

    icoViewIcon.setGeometry(360, 135, 720, 720);
    icoViewIcon.setSource(std::string(builtinLarge));

    Line1.setPoints(15, 465, 1560, 465);
    Line1.setBorderWidth(3);
    // The circuit line runs beneath the panel: it shows in the frame margin, where it meets the
    // ring, and never crosses the icon or the panel's colour.
    Line1.lower();

    // Picture stores: kept beside the visible area, never shown themselves.
    StandardSm.setGeometry(1600, 0, 480, 480);
    StandardSm.setSource(std::string(builtinSmall));
    StandardSm.setVisible(false);
    StandardBg.setGeometry(1600, 600, 720, 720);
    StandardBg.setSource(std::string(builtinLarge));
    StandardBg.setVisible(false);

    indicator_.setGeometry(225, 735, 210, 345);
    indicator_.setVisible(this->graphState());  // the parameter is moved from by now
}

void QuvDiagNode::arrangeLamps(int32_t count)
{
    // The indicator's design box holds neither a lamp of the design size nor the four to a row
    // it lays out, so it is sized to its lamps instead: as large as the band of the size mode
    // allows, centred below the icon, never over the icon or the labels.
    const LampBand& band = iSize_ == kSizeLarge ? largeBand : smallBand;
    indicator_.setLampSize(QuvDiagState::lampSizeFor(count, band.width, band.bottom - band.top));
    indicator_.setLeft((Width() - indicator_.Width()) / 2);
    indicator_.setTop(band.top);
}

std::shared_ptr<Collection<std::string>> QuvDiagNode::VisStates()
{
    if (!visStates_) visStates_ = std::make_shared<Collection<std::string>>();
    return visStates_;
}

std::shared_ptr<Collection<bool>> QuvDiagNode::NodeStates()
{
    if (!nodeStates_) nodeStates_ = std::make_shared<Collection<bool>>();
    return nodeStates_;
}

void QuvDiagNode::setSLABEL1(std::string s)
{
    sLabel1_ = std::move(s);
    Label1.setCaption(sLabel1_);
    Label1.setVisible(iSize_ == kSizeLarge);
}

void QuvDiagNode::setSLABEL2(std::string s)
{
    sLabel2_ = std::move(s);
    Label2.setCaption(sLabel2_);
    Label2.setVisible(iSize_ == kSizeLarge);
}

int16_t QuvDiagNode::pLinePosX() const { return CInt(Line1.X1()); }
int16_t QuvDiagNode::pLinePosY() const { return CInt(Line1.Y1()); }

void QuvDiagNode::setiSize(int16_t v)
{
    iSize_ = v;
    const bool large = v == kSizeLarge;
    Label1.setVisible(large);
    Label2.setVisible(large);
    if (large) {
        Shape1.setLeft(Width() / 100 * 8);
        Shape1.setTop(Height() / 100 * 8);
    } else {
        Shape1.setLeft(Width() / 30);
        Shape1.setTop(Height() / 30);
    }
    arrangeLamps(indicator_.lblVisState.Count() - 1);
}

void QuvDiagNode::setiErrColor(form::Color c)
{
    iErrColor_ = c;
    indicator_.iErrColor = c;
}

void QuvDiagNode::setiNodeEntry(std::string_view hideList) { flags_ = parseHideList(hideList); }

void QuvDiagNode::paint(form::Color c)
{
    Shape1.setBackColor(c);
    Label1.setBackColor(c);
    Label2.setBackColor(c);
    // The margins between the lamps belong to the panel.
    indicator_.setBackColor(c);
}

void QuvDiagNode::setbMarked(bool m)
{
    bMarked_ = m;
    const int16_t e = iIsError;
    if (m) {
        std::optional<form::Color> c;
        if (e == kNodeError) c = iErrColor_;
        else if (e == kNodeReady) c = iOKColor;
        else if (e == kNodeNotReady) c = iNRColor;
        if (c) paint(*c);
        setBorderStyle(form::BorderStyleCode::FixedSingle);
        Shape1.setBorderWidth(iSize_ == kSizeLarge ? 4 : 2);
        Shape1.setHeight(Height() / 100 * 90 - 100);
        Shape1.setWidth(Width() / 100 * 90 - 100);
    } else {
        paint(e == kNodeError ? iErrColor_ : e == kNodeNotReady ? iNRColor : cyan);
        setBorderStyle(form::BorderStyleCode::None);
        Shape1.setBorderWidth(1);
        Shape1.setHeight(Height() / 100 * 90 - 50);
        Shape1.setWidth(Width() / 100 * 90 - 50);
    }
    Shape1.setVisible(true);
    RefreshNode(Shape1.BackColor());
    raiseNewRobot();
}

void QuvDiagNode::raiseNewRobot()
{
    if (listener_) listener_->NewRobot(*this, strRobot);
}

bool QuvDiagNode::RefreshNode(int32_t color)
{
    // The sign belongs to this argument only: a negative value asks for a frame colour. Colours
    // stored elsewhere (system colours are negative too) never pass through this rule.
    if (color < 0) {
        if (color == std::numeric_limits<int32_t>::min()) form::fail(errOverflow);
        setBackColor(-color);
        return false;
    }
    // Until the first data change has filled NodeStates there is nothing to show in the lamps;
    // reading its items then would fail every marking made while the circuit is laid out, so
    // the lamps keep their look until data arrives.
    if (graphState() && !NodeStates()->empty()) {
        const Collection<bool>& ns = *nodeStates_;
        // Both sides of each "or" are read, so that a short collection fails whatever the values.
        const auto either = [&](int32_t a, int32_t b) {
            const bool x = ns(a);
            const bool y = ns(b);
            return x || y;
        };
        Collection<bool> c;
        c.Add(either(1, 4), "ZS");
        c.Add(either(2, 9), "AN");
        c.Add(ns(3), "QE");
        c.Add(ns(5), "BA");
        c.Add(ns(6), "BS");
        c.Add(ns(7), "EN");
        c.Add(ns(8), "NA");
        c.Add(ns(11), "E2");
        indicator_.RefreshStates(c, color);
        states_ = std::move(c);
    }
    paint(color);
    return false;
}

void QuvDiagNode::SetVisState()
{
    if (!graphState()) return;
    const auto vis = VisStates();
    for (int32_t i = 1; i <= vis->Count(); ++i) indicator_.CreateGr(static_cast<int16_t>(i), vis->Item(i));
    arrangeLamps(indicator_.lblVisState.Count() - 1);
}

bool QuvDiagNode::SetIcon()
{
    const bool large = iSize_ == kSizeLarge;
    const std::string& path = large ? sIconB : sIconS;
    // The picture box takes the size of the icons of the size mode (48 or 32 pixels), as an
    // image that sizes itself to its picture does: what lies below it is free for the lamps.
    icoViewIcon.setWidth(large ? 720 : 480);
    icoViewIcon.setHeight(large ? 720 : 480);
    if (!path.empty() && !icons_.load(path)) {
        icoViewIcon.setSource((large ? StandardBg : StandardSm).source());
        int16_t err = 1;
        if (listener_) listener_->SendError(*this, err);
        return false;
    }
    icoViewIcon.setSource(path);
    icoViewIcon.setLeft(large ? 360 : 120);
    Line1.setBorderWidth(large ? 3 : 2);
    return true;
}

void QuvDiagNode::writeProperties(JsonWriter& w) const
{
    form::Panel::writeProperties(w);
    w.key("VisStates").beginArray();
    if (visStates_)
        for (const auto& e : *visStates_) w.value(e.value);
    w.endArray();
    w.key("NodeStates").beginArray();
    if (nodeStates_)
        for (const auto& e : *nodeStates_) w.value(e.value);
    w.endArray();
    w.key("iIsError").value(iIsError);
    w.key("iNodeNr").value(iNodeNr);
    w.key("SLABEL1").value(sLabel1_);
    w.key("SLABEL2").value(sLabel2_);
    w.key("SNOTE").value(SNOTE);
    w.key("SVIS").value(SVIS);
    w.key("pPosX").value(pPosX);
    w.key("pPosY").value(pPosY);
    w.key("pVisX").value(pVisX);
    w.key("pVisY").value(pVisY);
    w.key("pLinePosX").value(pLinePosX());
    w.key("pLinePosY").value(pLinePosY());
    w.key("iSize").value(iSize_);
    w.key("iLineSize").value(iLineSize);
    w.key("iErrColor").value(form::colorValue(iErrColor_));
    w.key("iRobColor").value(form::colorValue(iRobColor));
    w.key("iNodeEntry").beginArray();
    for (int16_t f : flags_) w.value(f);
    w.endArray();
    w.key("iOKColor").value(form::colorValue(iOKColor));
    w.key("iNRColor").value(form::colorValue(iNRColor));
    w.key("iNodeBefore").value(iNodeBefore);
    w.key("iNodeAfter").value(iNodeAfter);
    w.key("iNodeOver").value(iNodeOver);
    w.key("iNodeUnder").value(iNodeUnder);
    w.key("bMarked").value(bMarked_);
    w.key("sIconS").value(sIconS);
    w.key("sIconPath").value(sIconPath);
    w.key("sIconB").value(sIconB);
    w.key("strRobot").value(strRobot);
    w.key("States").beginObject();
    for (const auto& e : states_) w.key(e.key.value_or("")).value(e.value);
    w.endObject();
}

}  // namespace quv::elements
