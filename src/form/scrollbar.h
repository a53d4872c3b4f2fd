#pragma once
// A horizontal or vertical scroll bar. Value stays within Min..Max (either may be the larger);
// setting a different Value fires change, whether the user or code set it.
#include <cstdint>
#include <string>

#include "form/element.h"

namespace quv::form {

enum class Orientation { Horizontal, Vertical };

class ScrollBar : public Element {
public:
    ScrollBar(std::string name, Orientation o, Element* parent = nullptr);

    std::string_view kind() const override { return orientation_ == Orientation::Horizontal ? "HScrollBar" : "VScrollBar"; }
    bool canTakeFocus() const override { return true; }
    Orientation orientation() const noexcept { return orientation_; }

    int16_t Min() const noexcept { return min_; }
    int16_t Max() const noexcept { return max_; }
    int16_t Value() const noexcept { return value_; }
    int16_t SmallChange() const noexcept { return smallChange_; }
    int16_t LargeChange() const noexcept { return largeChange_; }
    // A range that no longer holds Value pulls Value in, which fires change.
    void setMin(int16_t v);
    void setMax(int16_t v);
    // Outside the range: failure 380 (invalid property value) and Value stays.
    void setValue(int16_t v);
    // 1 to 32767, else failure 380.
    void setSmallChange(int16_t v) { assignInRange(smallChange_, v, int16_t{1}, int16_t{32767}, prop::SmallChange); }
    void setLargeChange(int16_t v) { assignInRange(largeChange_, v, int16_t{1}, int16_t{32767}, prop::LargeChange); }

    // User input: the arrows move by SmallChange, the trough by LargeChange, stopping at the
    // ends; direction is -1 or +1 in the direction from Min to Max.
    void stepSmall(int direction) { step(direction, smallChange_); }
    void stepLarge(int direction) { step(direction, largeChange_); }

    // The user's gestures, each refused with 5 while the bar is hidden or disabled (see
    // Form::userClick) and giving the bar the focus first: an arrow (SmallChange), a click into
    // the trough (LargeChange), in direction -1 or +1; the release of the dragged thumb at value
    // (a value outside the range fails with 380). Each gesture changes Value once at most, so it
    // fires change once at most: a renderer reports a drag only when the thumb is released.
    void userArrow(int direction);
    void userTrough(int direction);
    void userThumbRelease(int16_t value);

    // Fired after Value changed; handlers may set Value again.
    Signal<> change;

    void writeProperties(JsonWriter& w) const override;

private:
    int16_t low() const noexcept { return min_ < max_ ? min_ : max_; }
    int16_t high() const noexcept { return min_ < max_ ? max_ : min_; }
    void clampValue();
    void step(int direction, int16_t amount);
    void userReach();

    Orientation orientation_;
    int16_t min_ = 0;
    int16_t max_ = 32767;
    int16_t value_ = 0;
    int16_t smallChange_ = 1;
    int16_t largeChange_ = 1;
};

}  // namespace quv::form
