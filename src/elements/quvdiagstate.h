#pragma once
// The state indicator: a strip of lamps, one per selected input state of a node, each a small
// square captioned with the state's abbreviation. Its owner creates the lamps once and hands it
// the state values after every data change; the indicator only draws what it is given.
#include <cstdint>
#include <memory>
#include <string>

#include "form/controlarray.h"
#include "form/label.h"
#include "form/panel.h"
#include "support/collection.h"

namespace quv::elements {

class QuvDiagState : public form::Panel {
public:
    explicit QuvDiagState(std::string name = "QuvDiagState", form::Element* parent = nullptr);
    QuvDiagState(const QuvDiagState&) = delete;

    bool isNamingScope() const override { return true; }

    // Colour of a lamp whose state is active.
    form::Color iErrColor = 0;
    // Kept for the owner; the indicator's drawing does not use them.
    form::Color iNRColor = 0;
    form::Color iOKColor = 0;

    // Kept for the owner. Reading it before it was set creates an empty collection and keeps it.
    std::shared_ptr<Collection<std::string>> VisStates();
    void setVisStates(std::shared_ptr<Collection<std::string>> c) { visStates_ = std::move(c); }

    // Writing takes a copy of the values of c, in order and without their keys.
    const Collection<bool>& bStates() const noexcept { return bStates_; }
    void setbStates(const Collection<bool>& c);

    // Does nothing; part of the interface the owner sees.
    void SetState(form::Color& BackColor);

    // Creates lamp Nr as a copy of the template captioned Data, in the first row for lamps 1 to
    // 4 and the second row from lamp 5 on. A lamp number already used fails (360) and changes
    // nothing.
    void CreateGr(int16_t Nr, const std::string& Data);

    // Recolours every lamp: iErrColor where states holds true under the lamp's upper-cased
    // caption, color otherwise. A caption missing from states fails at that lamp (5); the lamps
    // before it are recoloured already. The template is never recoloured.
    void RefreshStates(Collection<bool>& states, form::Color color);

    // The lamps; element 0 is the invisible template.
    form::ControlArray<form::Label> lblVisState;

    static constexpr double designWidth = 1005;
    static constexpr double designHeight = 495;
    static constexpr double designLampSize = 250;

    // Lamps are squares of the template's size. An owner with less room than the design size
    // gives them a smaller side: the template and every lamp take it over, with the caption font
    // in proportion, the lamps are placed anew by the rule of CreateGr, and the indicator takes
    // the size of the strip they fill (stripWidth x stripHeight), so no background shows
    // beside them.
    void setLampSize(double side);
    // The strip count lamps of the given side fill: rows of four from the left margin of 5,
    // a second row 5 below the first that takes every lamp from 5 on, and a right margin of 5.
    static double stripWidth(int32_t count, double side);
    static double stripHeight(int32_t count, double side);
    // The largest side up to the design size with which count lamps fit into width x height.
    static double lampSizeFor(int32_t count, double width, double height);

    void writeProperties(JsonWriter& w) const override;

private:
    void place(form::Label& lamp, int16_t Nr) const;

    std::shared_ptr<Collection<std::string>> visStates_;
    Collection<bool> bStates_;
};

}  // namespace quv::elements
