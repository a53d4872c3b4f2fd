#pragma once
// A form: the root widget (the control itself) with the widget tree below it, the keyboard
// focus and the tab order, and one notification for every property change anywhere in the tree.
#include <cstdint>
#include <string>
#include <string_view>

#include "form/panel.h"
#include "form/signal.h"

namespace quv::form {

class Form {
public:
    Form(std::string rootName, double width, double height);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    Panel& root() noexcept { return root_; }
    const Panel& root() const noexcept { return root_; }

    Element* focused() const noexcept { return focus_; }
    // Gives e the keyboard focus. Fails with 5 (invalid call) when e is not on this form, cannot
    // take the focus, or is hidden or disabled (itself or through a container).
    void setFocus(Element& e);
    void clearFocus();
    // Moves the focus to the next (previous) widget in the tab order: widgets with TabStop that
    // could take the focus now, by TabIndex, ties in the order of the tree. Returns the new
    // focus, or nullptr when no widget qualifies (the focus then stays).
    Element* focusNext(bool backwards = false);

    // The one entry point for a key press on the form: the preview handlers hear it first (the
    // control's own key handler, as a user control with key preview receives every key), then the
    // widget holding the focus (its keyDown). A handler may set the code to 0 to swallow the key.
    void pressKey(int16_t keyCode, int16_t shift = 0);
    Signal<int16_t&, int16_t> keyPreview;

    // Any property of any widget on the form changed.
    Signal<const Element&, std::string_view> elementChanged;
    Signal<Element*> focusChanged;

private:
    friend class Element;
    void elementGone(const Element& e) noexcept;
    bool canFocus(const Element& e) const noexcept;

    Panel root_;
    Element* focus_ = nullptr;
};

}  // namespace quv::form
