#pragma once
// The check the node element makes before it shows an icon file: is the file there and a
// readable icon? Decoding the picture is the renderer's business; the model only needs to know
// whether to fall back to its built-in picture.
#include <string>

namespace quv::elements {

class IconLoader {
public:
    virtual ~IconLoader() = default;
    // Whether path names a readable icon file.
    virtual bool load(const std::string& path) = 0;
};

}  // namespace quv::elements
