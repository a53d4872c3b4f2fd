/*
 * Keeps Value within the span of Min and Max and turns user gestures into value changes. A gesture
 * first passes userReach, then steps or sets the value. Every change of Value ends in setValue,
 * which alone emits change; moving a bound takes the same path through clampValue.
 */
#include "form/scrollbar.h"

#include <algorithm>

#include "form/form.h"
#include "form/formfailures.h"
#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

ScrollBar::ScrollBar(std::string name, Orientation o, Element* parent)
    : Element(std::move(name), parent), orientation_(o)
{
    setTabStop(true);
}

void ScrollBar::setMin(int16_t v)
{
    if (assign(min_, v, prop::Min)) clampValue();
}

void ScrollBar::setMax(int16_t v)
{
    if (assign(max_, v, prop::Max)) clampValue();
}

void ScrollBar::clampValue()
{
    // With Value 5 and Max 100, raising Min to 10 gives 10. The result lies in range, so setValue
    // does not refuse it.
    const int16_t v = std::clamp(value_, low(), high());
    if (v != value_) setValue(v);
}

void ScrollBar::setValue(int16_t v)
{
    if (v < low() || v > high()) fail(errInvalidProperty);
    // Store before firing: a handler that sets Value again sees its own value.
    if (assign(value_, v, prop::Value)) change.emit();
}

void ScrollBar::step(int direction, int16_t amount)
{
    // Min 100 and Max 0 give -1, so direction +1 lowers Value towards Max.
    const int sign = (max_ >= min_) ? 1 : -1;
    // Computed as int: 32760 + 100 is 32860, too large for int16_t, and is clamped before the
    // cast.
    const int target = value_ + sign * (direction < 0 ? -1 : 1) * amount;
    setValue(static_cast<int16_t>(std::clamp(target, static_cast<int>(low()), static_cast<int>(high()))));
}

void ScrollBar::userReach()
{
    Form* f = form();
    if (!f) fail(errInvalidCall);
    f->userClick(*this);
}

void ScrollBar::userArrow(int direction)
{
    userReach();
    stepSmall(direction);
}

void ScrollBar::userTrough(int direction)
{
    userReach();
    stepLarge(direction);
}

void ScrollBar::userThumbRelease(int16_t value)
{
    userReach();
    setValue(value);
}

void ScrollBar::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::Min).value(min_);
    w.key(prop::Max).value(max_);
    w.key(prop::Value).value(value_);
    w.key(prop::SmallChange).value(smallChange_);
    w.key(prop::LargeChange).value(largeChange_);
}

}  // namespace quv::form
