#include "form/form.h"

#include <algorithm>
#include <vector>

#include "form/formfailures.h"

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

Element* Form::focusNext(bool backwards)
{
    std::vector<Element*> order;
    const auto collect = [&](auto&& self, Element& e) -> void {
        if (e.TabStop() && canFocus(e)) order.push_back(&e);
        for (Element* c : e.children()) self(self, *c);
    };
    collect(collect, root_);
    if (order.empty()) return nullptr;
    std::stable_sort(order.begin(), order.end(), [](const Element* a, const Element* b) { return a->TabIndex() < b->TabIndex(); });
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
    keyPreview.emit(keyCode, shift);
    if (keyCode == 0 || !focus_) return;
    focus_->keyDown.emit(keyCode, shift);
}

void Form::elementGone(const Element& e) noexcept
{
    if (focus_ == &e) {
        focus_ = nullptr;
        focusChanged.emit(nullptr);
    }
}

}  // namespace quv::form
