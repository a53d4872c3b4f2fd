#include "form/element.h"

#include <algorithm>

#include "form/form.h"
#include "support/json.h"

namespace quv::form {

Element::Element(std::string name, Element* parent) : name_(std::move(name))
{
    if (parent) setParent(parent);
}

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
    if (Form* f = form()) f->elementGone(*this);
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
    for (const Element* p = parent_; p; p = p->parent_)
        if (p->isNamingScope()) return p->qualifiedName() + "." + n;
    return n;
}

void Element::setParent(Element* p)
{
    if (p == parent_) return;
    Element* old = parent_;
    if (old) old->detachChild(this);
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (old) old->notify("Children");
    if (p) p->notify("Children");
}

void Element::raise()
{
    if (!parent_ || parent_->children_.back() == this) return;
    parent_->detachChild(this);
    parent_->children_.push_back(this);
    parent_->notify("Children");
}

void Element::lower()
{
    if (!parent_ || parent_->children_.front() == this) return;
    parent_->detachChild(this);
    parent_->children_.insert(parent_->children_.begin(), this);
    parent_->notify("Children");
}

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
    if (assign(enabled_, v, "Enabled")) onEnabledChanged();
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
    if (Form* f = form()) f->elementChanged.emit(*this, property);
}

void Element::writeCommon(JsonWriter& w, bool withBox) const
{
    w.key("Kind").value(kind());
    if (withBox) {
        w.key("Left").value(left_);
        w.key("Top").value(top_);
        w.key("Width").value(width_);
        w.key("Height").value(height_);
    }
    w.key("Visible").value(visible_);
    w.key("Enabled").value(enabled_);
    if (canTakeFocus()) {
        w.key("TabStop").value(tabStop_);
        w.key("TabIndex").value(tabIndex_);
    }
}

void Element::writeProperties(JsonWriter& w) const { writeCommon(w, true); }

}  // namespace quv::form
