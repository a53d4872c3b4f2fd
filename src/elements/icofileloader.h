#pragma once
// The production icon check: reads the file and accepts it when it is an ICO file whose image
// directory and images lie within the file. The path is a native one.
#include <string>
#include <string_view>

#include "elements/iconloader.h"

namespace quv::elements {

class IcoFileLoader : public IconLoader {
public:
    bool load(const std::string& path) override;

    // Whether bytes hold an ICO file: reserved word 0, type 1, at least one image, the
    // directory and every image it lists within bytes.
    static bool isIco(std::string_view bytes) noexcept;
};

// One shared instance for the elements that are not handed a loader of their own.
IconLoader& defaultIconLoader();

}  // namespace quv::elements
