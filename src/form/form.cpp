#include "form/form.h"

#include <algorithm>
#include <vector>

#include "form/formfailures.h"
#include "form/keycodes.h"

namespace quv::form {

Form::Form(std::string rootName, double width, double height) : root_(std::move(rootName), PanelKind::UserControl)
{
    root_.setGeometry(0, 0, width, height);
    root_.rootOf_ = this;
}

Form::~Form()
{
    // Widgets of a derived form are gone by now; the root must not report to a dead form.
    root_.rootOf_ = nullptr;
    focus_ = nullptr;
}

bool Form::canFocus(const Element& e) const noexcept
{
    return e.form() == this && e.canTakeFocus() && e.isShown() && e.isEffectivelyEnabled();
}

void Form::setFocus(Element& e)
{
    if (!canFocus(e)) fail(errInvalidCall);
    if (focus_ == &e) return;
    Element* old = focus_;
    // The new focus is in place before any handler runs, so a handler may pass it on.
    focus_ = &e;
    if (old) old->lostFocus.emit();
    if (focus_ != &e) return;
    e.focusReceived();
    focusChanged.emit(&e);
    e.gotFocus.emit();
}

void Form::clearFocus()
{
    if (!focus_) return;
    Element* old = focus_;
    focus_ = nullptr;
    old->lostFocus.emit();
    focusChanged.emit(nullptr);
}

std::vector<Element*> Form::tabOrder(const Element* alsoThis) const
{
    std::vector<Element*> order;
    const auto collect = [&](auto&& self, Element& e) -> void {
        if (&e == alsoThis || (e.TabStop() && canFocus(e))) order.push_back(&e);
        for (Element* c : e.children()) self(self, *c);
    };
    collect(collect, const_cast<Panel&>(root_));
    std::stable_sort(order.begin(), order.end(), [](const Element* a, const Element* b) { return a->TabIndex() < b->TabIndex(); });
    return order;
}

Element* Form::focusNext(bool backwards)
{
    const std::vector<Element*> order = tabOrder(nullptr);
    if (order.empty()) return nullptr;
    auto it = std::find(order.begin(), order.end(), focus_);
    Element* next = nullptr;
    if (it == order.end()) next = backwards ? order.back() : order.front();
    else if (backwards) next = it == order.begin() ? order.back() : *std::prev(it);
    else next = std::next(it) == order.end() ? order.front() : *std::next(it);
    setFocus(*next);
    return focus_;
}

void Form::pressKey(int16_t keyCode, int16_t shift)
{
    if (keyCode == key::Tab) {
        focusNext((shift & key::ShiftMask) != 0);
        return;
    }
    keyPreview.emit(keyCode, shift);
    if (keyCode == 0 || !focus_) return;
    Element* target = focus_;
    target->keyDown.emit(keyCode, shift);
    // A handler may have moved the focus or swallowed the key.
    if (keyCode != 0 && focus_ == target) target->defaultKey(keyCode, shift);
}

void Form::requireUserReach(const Element& e) const
{
    if (e.form() != this || !e.isShown() || !e.isEffectivelyEnabled())
        throw Failure(errInvalidCall, formFailureDescription(errInvalidCall) + ": " + e.qualifiedName() + " is hidden or disabled");
}

void Form::userClick(Element& e)
{
    requireUserReach(e);
    if (e.canTakeFocus()) setFocus(e);
    clicked.emit(e);
}

void Form::userDoubleClick(Element& e)
{
    requireUserReach(e);
    doubleClicked.emit(e);
}

void Form::reachabilityChanged(const Element& e)
{
    if (!focus_ || canFocus(*focus_)) return;
    bool inside = false;
    for (const Element* p = focus_; p && !inside; p = p->parent()) inside = p == &e;
    if (!inside) return;
    // The next widget after the old focus in the tab order that can take the focus now.
    const std::vector<Element*> order = tabOrder(focus_);
    const auto at = std::find(order.begin(), order.end(), focus_);
    const std::size_t n = order.size();
    const std::size_t from = static_cast<std::size_t>(at - order.begin());
    for (std::size_t k = 1; k < n; ++k) {
        Element* next = order[(from + k) % n];
        if (next != focus_ && canFocus(*next)) {
            setFocus(*next);
            return;
        }
    }
    clearFocus();
}

void Form::announceRemoval(Element& e)
{
    if (e.removalAnnounced_) return;
    const auto mark = [](auto&& self, Element& x) -> void {
        x.removalAnnounced_ = true;
        for (Element* c : x.children()) self(self, *c);
    };
    mark(mark, e);
    // The focus leaves a widget that goes, without moving on: the code that removes it decides.
    bool inside = false;
    for (const Element* p = focus_; p && !inside; p = p->parent()) inside = p == &e;
    if (inside) {
        focus_ = nullptr;
        focusChanged.emit(nullptr);
    }
    elementRemoving.emit(e);
}

void Form::dropFocusWithin(const Element& e) noexcept
{
    for (const Element* p = focus_; p; p = p->parent())
        if (p == &e) {
            focus_ = nullptr;
            focusChanged.emit(nullptr);
            return;
        }
}

void Form::elementGone(Element& e) noexcept
{
    try {
        announceRemoval(e);
    } catch (...) {
        // A destructor passes nothing on; a renderer's handler must not throw.
    }
    if (focus_ == &e) {
        focus_ = nullptr;
        focusChanged.emit(nullptr);
    }
}

}  // namespace quv::form
