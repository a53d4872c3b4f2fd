/*
 * Keeps the widget tree and reports its changes. Each element points to its parent and lists its
 * contents in children_, neither of which it owns, and the form is found by walking up to the
 * root. Setters store a value and report it through notify, which tells the element's own
 * listeners and then the form. Moving, hiding, disabling or destroying an element also informs the
 * form, so that the focus can follow.
 */
#include "form/element.h"

#include <algorithm>

#include "form/form.h"
#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Element::Element(std::string name, Element* parent) : name_(std::move(name))
{
    if (parent) setParent(parent);
}

// Parent and contents are not copied: ControlArray::add gives a parentless copy the parent of its
// template.
Element::Element(const Element& other)
    : name_(other.name_),
      index_(other.index_),
      left_(other.left_),
      top_(other.top_),
      width_(other.width_),
      height_(other.height_),
      visible_(other.visible_),
      enabled_(other.enabled_),
      tabStop_(other.tabStop_),
      tabIndex_(other.tabIndex_)
{
}

Element::~Element()
{
    // The focus must not point at a widget that is gone.
    if (Form* f = form()) {
        // This must come before the detaching below, because form() finds the form through
        // parent_.
        f->elementGone(*this);
        // The contents leave the form with their container: none may keep the focus.
        f->dropFocusWithin(*this);
    }
    // The contents may outlive their container; a parent_ left set would have their destructors
    // reach into a dead element.
    for (Element* c : children_) c->parent_ = nullptr;
    if (parent_) parent_->detachChild(this);
}

std::string Element::dumpName() const
{
    if (index_ < 0) return name_;
    return name_ + "(" + std::to_string(index_) + ")";
}

std::string Element::qualifiedName() const
{
    std::string n = dumpName();
    // Containers that are not naming scopes are skipped: Label1 in a QuvDiagNode N with no scope
    // above it reads "N.Label1".
    for (const Element* p = parent_; p; p = p->parent_)
        if (p->isNamingScope()) return p->qualifiedName() + "." + n;
    return n;
}

void Element::setParent(Element* p)
{
    if (p == parent_) return;
    // Read before detaching, since afterwards the old form can no longer be reached.
    Form* before = form();
    Element* old = parent_;
    if (old) old->detachChild(this);
    parent_ = p;
    if (p) p->children_.push_back(this);
    // Moved off its form, this widget and its contents can no longer hold the focus there.
    if (before && form() != before) before->dropFocusWithin(*this);
    // Both notifications wait until lists and parent_ agree, so handlers see the finished move.
    if (old) old->notify(prop::Children);
    if (p) p->notify(prop::Children);
}

void Element::raise()
{
    if (!parent_ || parent_->children_.back() == this) return;
    parent_->detachChild(this);
    parent_->children_.push_back(this);
    parent_->notify(prop::Children);
}

void Element::lower()
{
    if (!parent_ || parent_->children_.front() == this) return;
    parent_->detachChild(this);
    parent_->children_.insert(parent_->children_.begin(), this);
    parent_->notify(prop::Children);
}

std::vector<Element*> Element::paintOrder() const
{
    std::vector<Element*> order;
    order.reserve(children_.size());
    forEachInPaintOrder([&order](Element& c) { order.push_back(&c); });
    return order;
}

// Leaves the child's parent_ as it is, which lets raise and lower put the child straight back.
void Element::detachChild(Element* child) noexcept
{
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void Element::setGeometry(double left, double top, double width, double height)
{
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
}

void Element::setEnabled(bool v)
{
    if (!assign(enabled_, v, prop::Enabled)) return;
    onEnabledChanged();
    if (!v)
        if (Form* f = form()) f->reachabilityChanged(*this);
}

void Element::setVisible(bool v)
{
    if (!assign(visible_, v, prop::Visible)) return;
    if (!v)
        if (Form* f = form()) f->reachabilityChanged(*this);
}

bool Element::isShown() const noexcept
{
    for (const Element* e = this; e; e = e->parent_)
        if (!e->visible_) return false;
    return true;
}

bool Element::isEffectivelyEnabled() const noexcept
{
    for (const Element* e = this; e; e = e->parent_)
        if (!e->enabled_) return false;
    return true;
}

Form* Element::form() const noexcept
{
    const Element* e = this;
    while (e->parent_) e = e->parent_;
    return e->rootOf_;
}

void Element::notify(std::string_view property)
{
    changed.emit(property);
    // The form is looked up after the element's own handlers ran, so a handler that moves the
    // element decides which form hears of it.
    if (Form* f = form()) f->elementChanged.emit(*this, property);
}

void Element::setFontSizeOf(Font& f, double pt)
{
    // Written as a negation so that NaN fails too; pt <= 0 would let it through.
    if (!(pt > 0)) fail(errInvalidProperty);
    assign(f.size, pt, prop::FontSize);
}

void Element::writeFont(JsonWriter& w, const Font& f)
{
    w.key(prop::FontName).value(f.name);
    w.key(prop::FontSize).value(f.size);
    w.key(prop::FontBold).value(f.bold);
}

void Element::writeCommon(JsonWriter& w, bool withBox) const
{
    w.key(prop::Kind).value(kind());
    if (withBox) {
        w.key(prop::Left).value(left_);
        w.key(prop::Top).value(top_);
        w.key(prop::Width).value(width_);
        w.key(prop::Height).value(height_);
    }
    // The element's own flag, not isShown(): a widget in a hidden container can still read true.
    w.key(prop::Visible).value(visible_);
    w.key(prop::Enabled).value(enabled_);
    if (canTakeFocus()) {
        w.key(prop::TabStop).value(tabStop_);
        w.key(prop::TabIndex).value(tabIndex_);
    }
}

void Element::writeProperties(JsonWriter& w) const { writeCommon(w, true); }

}  // namespace quv::form
