#pragma once
// A form: the root widget (the control itself) with the widget tree below it, the keyboard
// focus and the tab order, and one notification for every property change anywhere in the tree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // Hiding or disabling the focused widget (itself or through a container) moves the focus to
    // the next widget in the tab order after it that can take the focus, else leaves none; the
    // form does this by itself whenever Visible or Enabled changes.

    // A click of the user on e: refused with 5 when e is not on this form or is hidden or
    // disabled (itself or through a container), as the user cannot reach it; otherwise e takes
    // the focus when it is of a kind that takes it. The gestures of the grid, the tree and the
    // scroll bar begin with it.
    void userClick(Element& e);
    // A double click of the user on e (after the click of its first press): refused as
    // userClick is.
    void userDoubleClick(Element& e);
    // The user clicked (double-clicked) e, after the focus moved: the control's own gestures on
    // widgets that have none of their own (a node element's tile) hear it here.
    Signal<Element&> clicked;
    Signal<Element&> doubleClicked;
    // The refusal of userClick alone: 5 unless the user can reach e.
    void requireUserReach(const Element& e) const;

    // The one entry point for a key press on the form: the preview handlers hear it first (the
    // control's own key handler, as a user control with key preview receives every key), then the
    // widget holding the focus (its keyDown). A handler may set the code to 0 to swallow the key.
    // A key nobody swallowed then gets the focused widget's own handling: the arrow keys move a
    // grid's current cell and a tree's selection (see docs/form.md). Tab (Shift+Tab) moves the
    // focus along the tab order and reaches no handler, as the forms environment keeps it.
    void pressKey(int16_t keyCode, int16_t shift = 0);
    Signal<int16_t&, int16_t> keyPreview;

    // Any property of any widget on the form changed.
    Signal<const Element&, std::string_view> elementChanged;
    Signal<Element*> focusChanged;
    // Fired once before a widget goes away (a control array member unloaded, any widget of the
    // form destroyed), for the topmost widget that goes: its contained widgets go with it and
    // are not announced again. Fired while the widget and its contents are whole, when it is
    // unloaded or destroyed by its control array; a widget destroyed otherwise is announced from
    // the base destructor, where only its Element part may be used (identity, name, container).
    Signal<const Element&> elementRemoving;
    // Announces the removal of e and its contents (once); the focus leaves e first.
    void announceRemoval(Element& e);

private:
    friend class Element;
    void elementGone(Element& e) noexcept;
    // The focus leaves e's subtree (e is destroyed or moves off this form).
    void dropFocusWithin(const Element& e) noexcept;
    bool canFocus(const Element& e) const noexcept;
    // Visible or Enabled of e changed: move the focus on when it can no longer stay.
    void reachabilityChanged(const Element& e);
    std::vector<Element*> tabOrder(const Element* alsoThis) const;

    Panel root_;
    Element* focus_ = nullptr;
};

}  // namespace quv::form
