/*
 * Keeps a strip of lamps in a control array whose hidden element 0 is the pattern for the rest.
 * CreateGr adds and places lamps, setLampSize then resizes them and fits the indicator around
 * them, and RefreshStates colours them from a keyed collection. CreateGr leaves the indicator's
 * own size alone, so setLampSize has to follow it. The size calculations share one row and column
 * rule, which must agree with place.
 */
#include "elements/quvdiagstate.h"

#include <algorithm>

#include "form/formfailures.h"
#include "support/json.h"
#include "support/text.h"

namespace quv::elements {

namespace {

constexpr double designFontSize = 6;
constexpr double margin = 5;

// The second row takes every lamp after the fourth and may be the longer one: 6 lamps need 4
// columns, 10 need 6.
int32_t columnsOf(int32_t count) { return count <= 4 ? count : std::max(4, count - 4); }
int32_t rowsOf(int32_t count) { return count <= 0 ? 0 : count <= 4 ? 1 : 2; }

std::unique_ptr<form::Label> lampTemplate(form::Element* parent)
{
    auto l = std::make_unique<form::Label>("lblVisState", parent);
    l->setCaption("BS");
    l->setGeometry(0, 0, QuvDiagState::designLampSize, QuvDiagState::designLampSize);
    l->setBackStyle(form::BackStyleCode::Opaque);
    l->setBackColor(0x000000FF);
    l->setForeColor(form::sysWindowText);
    l->setAlignment(form::AlignmentCode::Center);
    l->setFontSize(designFontSize);
    l->setVisible(false);
    return l;
}

}  // namespace

QuvDiagState::QuvDiagState(std::string name, form::Element* parent)
    : form::Panel(std::move(name), form::PanelKind::UserControl, parent), lblVisState(lampTemplate(this))
{
    setGeometry(0, 0, designWidth, designHeight);
    setBorderStyle(form::BorderStyleCode::None);
}

std::shared_ptr<Collection<std::string>> QuvDiagState::VisStates()
{
    if (!visStates_) visStates_ = std::make_shared<Collection<std::string>>();
    return visStates_;
}

void QuvDiagState::setbStates(const Collection<bool>& c)
{
    // Filled aside first, so passing bStates() itself still works.
    Collection<bool> copy;
    for (const auto& e : c) copy.Add(e.value);
    bStates_ = std::move(copy);
}

void QuvDiagState::SetState(form::Color&) {}

void QuvDiagState::CreateGr(int16_t Nr, const std::string& Data)
{
    form::Label& lamp = lblVisState.Load(Nr);
    lamp.setCaption(Data);
    lamp.setVisible(true);
    // Placing uses the lamp's own size, copied from the template, so a lamp added later follows
    // the side set last.
    place(lamp, Nr);
}

// With a side of 250, lamp 3 lands at left 505 on the template's top, and lamp 6 at left 255, top
// 255.
void QuvDiagState::place(form::Label& lamp, int16_t Nr) const
{
    // The lamp positions are defined in single precision.
    const float W = static_cast<float>(lamp.Width());
    const float H = static_cast<float>(lamp.Height());
    const float top = static_cast<float>(lblVisState(0).Top());
    if (Nr <= 4) {
        lamp.setLeft(static_cast<double>(static_cast<float>(Nr - 1) * W + 5.0f));
        lamp.setTop(static_cast<double>(top));
    } else {
        lamp.setLeft(static_cast<double>(static_cast<float>(Nr - 5) * W + 5.0f));
        lamp.setTop(static_cast<double>(H + 5.0f));
    }
}

void QuvDiagState::setLampSize(double side)
{
    const double font = designFontSize * side / designLampSize;
    int32_t count = 0;
    // The walk includes the template, so lamps loaded afterwards inherit side and font; only the
    // others are placed and counted.
    for (form::Label& lamp : lblVisState) {
        lamp.setWidth(side);
        lamp.setHeight(side);
        // A side of 0 leaves the font as it was.
        if (font > 0) lamp.setFontSize(font);
        if (lamp.index() > 0) {
            place(lamp, lamp.index());
            ++count;
        }
    }
    setWidth(stripWidth(count, side));
    setHeight(stripHeight(count, side));
}

double QuvDiagState::stripWidth(int32_t count, double side)
{
    return count <= 0 ? 0 : columnsOf(count) * side + 2 * margin;
}

double QuvDiagState::stripHeight(int32_t count, double side)
{
    const int32_t rows = rowsOf(count);
    return rows == 0 ? 0 : rows * side + (rows - 1) * margin;
}

double QuvDiagState::lampSizeFor(int32_t count, double width, double height)
{
    // Returning here also keeps the divisions below from meeting zero rows or columns.
    if (count <= 0) return designLampSize;
    const int32_t rows = rowsOf(count);
    const double byWidth = (width - 2 * margin) / columnsOf(count);
    const double byHeight = (height - (rows - 1) * margin) / rows;
    // Six lamps in 1000 x 435 allow 247.5 by width and 215 by height, so 215 wins. Room smaller
    // than the margins gives 0, not a negative side.
    return std::max(0.0, std::min({designLampSize, byWidth, byHeight}));
}

void QuvDiagState::RefreshStates(Collection<bool>& states, form::Color color)
{
    // Lamps are numbered with 16-bit indices, so a count beyond them overflows (error 6).
    const int32_t last = lblVisState.Count() - 1;
    if (last > 32766) form::fail(errOverflow);
    // Expects lamps numbered from 1 without gaps; a missing number fails with 340.
    for (int32_t i = 1; i <= last; ++i) {
        form::Label& lamp = lblVisState(static_cast<int16_t>(i));
        const bool active = states.Item(toUpperAscii(lamp.Caption()));
        lamp.setBackColor(active ? iErrColor : color);
    }
}

void QuvDiagState::writeProperties(JsonWriter& w) const
{
    form::Panel::writeProperties(w);
    w.key("iErrColor").value(form::colorValue(iErrColor));
    w.key("iNRColor").value(form::colorValue(iNRColor));
    w.key("iOKColor").value(form::colorValue(iOKColor));
    w.key("VisStates").beginArray();
    // Reads the member directly, as VisStates() would create a collection; an unset one is written
    // as an empty array.
    if (visStates_)
        for (const auto& e : *visStates_) w.value(e.value);
    w.endArray();
    w.key("bStates").beginArray();
    for (const auto& e : bStates_) w.value(e.value);
    w.endArray();
}

}  // namespace quv::elements
