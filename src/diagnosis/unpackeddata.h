#pragma once
// The driver image as the driver wrapper hands it to the model, grouped the way the image is laid
// out: items 1 to 4 the header bytes, item 5 one group of six bytes per node, item 6 the six
// bytes of the error protocol.
#include <cstdint>
#include <optional>

#include "support/collection.h"

namespace quv {

// Values of one group. They are bytes (0 to 255) except in the group completed by the unpack
// failure path, which takes raw values as they came; the model converts when it copies them.
using ValueGroup = Collection<int32_t>;

struct UnpackedData {
    Collection<int32_t> header;                     // items 1 to 4
    std::optional<Collection<ValueGroup>> nodes;    // item 5, present once every node unpacked
    // The last item: the error protocol. After an unpack failure it is the group that was being
    // built, completed with six raw values, and it follows whatever items were complete.
    std::optional<ValueGroup> trailer;

    int32_t Count() const noexcept
    {
        return header.Count() + (nodes ? 1 : 0) + (trailer ? 1 : 0);
    }
    bool empty() const noexcept { return Count() == 0; }
};

}  // namespace quv
