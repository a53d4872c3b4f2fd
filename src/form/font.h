#pragma once
// The font of a widget that shows text: face name, size in points, bold.
#include <string>

namespace quv::form {

struct Font {
    std::string name = "Arial";
    double size = 8.25;
    bool bold = false;
};

}  // namespace quv::form
