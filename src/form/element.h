#pragma once
// The base of every widget of the presentation model: a name (and an index inside a control
// array), geometry in twips relative to the container, visibility, the enabled state, the tab
// order, the container and the contained widgets, and a change notification for renderers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "form/font.h"
#include "form/formfailures.h"
#include "form/properties.h"
#include "form/signal.h"

namespace quv {
class JsonWriter;
}

namespace quv::form {

class Form;

class Element {
public:
    explicit Element(std::string name, Element* parent = nullptr);
    // A copy takes the properties over, not the container, the contained widgets or the
    // handlers; control arrays place their copies themselves.
    Element(const Element& other);
    Element& operator=(const Element&) = delete;
    virtual ~Element();

    // The kind as the dump names it ("Label", "Grid", ...).
    virtual std::string_view kind() const = 0;

    const std::string& name() const noexcept { return name_; }
    // Index inside a control array, -1 for a widget that is no array member.
    int16_t index() const noexcept { return index_; }
    void setIndex(int16_t i) noexcept { index_ = i; }
    // "Name" or "Name(i)".
    std::string dumpName() const;
    // The dump name prefixed by the naming scopes around it: "QuvDiagNode(2).Shape1".
    std::string qualifiedName() const;
    // A custom element (a user control) opens a scope of its own for the names of its parts.
    virtual bool isNamingScope() const { return false; }

    Element* parent() const noexcept { return parent_; }
    const std::vector<Element*>& children() const noexcept { return children_; }
    // Moves this widget into p (as its last, topmost child) or out of any container (nullptr).
    void setParent(Element* p);
    // Order within the container: the last child is on top of its tier (see paintOrder).
    void raise();
    void lower();
    // Graphical kinds (labels, shapes, lines, pictures) have no window of their own: they are
    // drawn on their container's surface, so every windowed child (panels, grids, trees, text
    // boxes, scroll bars) covers them whatever the order of the children.
    virtual bool isGraphical() const { return false; }
    // The children as they are drawn, bottom first: the graphical ones in child order, then
    // the windowed ones in child order.
    std::vector<Element*> paintOrder() const;
    // f(child) for each child in paint order, without building the list (what painting walks).
    template <class F>
    void forEachInPaintOrder(F&& f) const
    {
        for (Element* c : children_)
            if (c->isGraphical()) f(*c);
        for (Element* c : children_)
            if (!c->isGraphical()) f(*c);
    }

    double Left() const noexcept { return left_; }
    double Top() const noexcept { return top_; }
    double Width() const noexcept { return width_; }
    double Height() const noexcept { return height_; }
    void setLeft(double v) { assign(left_, v, prop::Left); }
    void setTop(double v) { assign(top_, v, prop::Top); }
    void setWidth(double v) { assign(width_, v, prop::Width); }
    void setHeight(double v)
    {
        if (assign(height_, v, prop::Height)) onHeightChanged();
    }
    void setGeometry(double left, double top, double width, double height);

    bool Visible() const noexcept { return visible_; }
    void setVisible(bool v);
    bool Enabled() const noexcept { return enabled_; }
    void setEnabled(bool v);
    bool TabStop() const noexcept { return tabStop_; }
    void setTabStop(bool v) { assign(tabStop_, v, prop::TabStop); }
    int16_t TabIndex() const noexcept { return tabIndex_; }
    void setTabIndex(int16_t v) { assign(tabIndex_, v, prop::TabIndex); }

    // Visible itself and inside visible containers: what the user can see.
    bool isShown() const noexcept;
    // Enabled itself and inside enabled containers.
    bool isEffectivelyEnabled() const noexcept;
    // Kinds that can hold the keyboard focus (grids, trees, text boxes, picture boxes, ...).
    virtual bool canTakeFocus() const { return false; }

    // The form whose widget tree holds this widget, nullptr when it hangs loose.
    Form* form() const noexcept;

    // Fired after a property changed, with the property's name; setters that find the value
    // unchanged fire nothing.
    Signal<std::string_view> changed;
    Signal<> gotFocus;
    Signal<> lostFocus;
    // Key presses the renderer delivers while this widget has the focus: key code (may be
    // changed or set to 0 by a handler to swallow the key) and shift state.
    Signal<int16_t&, int16_t> keyDown;

    // Writes the widget's properties as members of an open JSON object.
    virtual void writeProperties(JsonWriter& w) const;

protected:
    template <class T>
    bool assign(T& field, const T& value, std::string_view property)
    {
        if (field == value) return false;
        field = value;
        notify(property);
        return true;
    }
    // The one range-checked setter: a value outside lo..hi (a NaN included) fails with 380
    // (invalid property value) and changes nothing.
    template <class T>
    bool assignInRange(T& field, const T& value, const T& lo, const T& hi, std::string_view property)
    {
        if (!(lo <= value && value <= hi)) fail(errInvalidProperty);
        return assign(field, value, property);
    }
    void notify(std::string_view property);
    // The font properties of the kinds that show text; a size must be above 0 (else 380).
    void setFontNameOf(Font& f, std::string name) { assign(f.name, name, prop::FontName); }
    void setFontSizeOf(Font& f, double pt);
    void setFontBoldOf(Font& f, bool bold) { assign(f.bold, bold, prop::FontBold); }
    // FontName, FontSize, FontBold.
    static void writeFont(JsonWriter& w, const Font& f);
    // Kind, and geometry when the kind has a box (lines have end points instead).
    void writeCommon(JsonWriter& w, bool withBox) const;
    virtual void onEnabledChanged() {}
    // Called after Height changed (kinds that lay out their contents by it).
    virtual void onHeightChanged() {}
    // Called by the form when this widget receives the focus, before gotFocus fires.
    virtual void focusReceived() {}
    // The widget's own handling of a key that no handler swallowed while it has the focus.
    virtual void defaultKey(int16_t /*keyCode*/, int16_t /*shift*/) {}

private:
    friend class Form;
    void detachChild(Element* child) noexcept;

    std::string name_;
    int16_t index_ = -1;
    Element* parent_ = nullptr;
    std::vector<Element*> children_;
    double left_ = 0;
    double top_ = 0;
    double width_ = 0;
    double height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = false;
    int16_t tabIndex_ = 0;
    Form* rootOf_ = nullptr;  // set on the root widget of a form only
    bool removalAnnounced_ = false;
};

}  // namespace quv::form
