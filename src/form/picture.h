#pragma once
// An image. Its source is empty (no picture), a file path, or a built-in picture named
// "builtin:" + name; the model only names the source, the renderer decodes it.
#include <string>
#include <string_view>

#include "form/element.h"
#include "form/properties.h"

namespace quv::form {

constexpr std::string_view builtinPrefix = "builtin:";

class Picture : public Element {
public:
    explicit Picture(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Picture"; }
    bool isGraphical() const override { return true; }

    const std::string& source() const noexcept { return source_; }
    void setSource(std::string s) { assign(source_, s, prop::Picture); }
    // Scales the picture to the box instead of showing it at its own size.
    bool Stretch() const noexcept { return stretch_; }

    void writeProperties(JsonWriter& w) const override;

private:
    std::string source_;
    bool stretch_ = false;
};

}  // namespace quv::form
