#pragma once
// The last text written into each row of the detail grid, rows 1 to 32, shared by the state and
// the error view: a row is rewritten (and recoloured) only when its text changed.
#include <array>
#include <cstdint>
#include <string>

#include "support/failure.h"

namespace quv::control {

class GridCache {
public:
    static constexpr int32_t kRows = 32;

    // A row outside 1 to 32 fails with 9, as the grid's rows beyond the cache are not tracked.
    const std::string& at(int32_t r) const { return texts_[checked(r)]; }
    void set(int32_t r, std::string text) { texts_[checked(r)] = std::move(text); }

private:
    static std::size_t checked(int32_t r)
    {
        if (r < 1 || r > kRows) throw Failure(errSubscript);
        return static_cast<std::size_t>(r - 1);
    }
    std::array<std::string, kRows> texts_;
};

}  // namespace quv::control
