#pragma once
// Colours are 0x00BBGGRR; values from 0x80000000 up (negative as int32_t) name system colours,
// which the renderer resolves. Code that gives negative colours a meaning of its own must tell
// the two apart at its own boundary.
#include <cstdint>

namespace quv::form {

using Color = int32_t;

constexpr Color systemColor(uint32_t index) noexcept { return static_cast<Color>(0x80000000u | index); }
constexpr bool isSystemColor(Color c) noexcept { return c < 0; }
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) noexcept
{
    return static_cast<Color>(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16));
}

// The colour as the dump writes it: the unsigned 32-bit value, so 0x8000000F reads 2147483663.
constexpr int64_t colorValue(Color c) noexcept { return static_cast<int64_t>(static_cast<uint32_t>(c)); }

constexpr Color sysScrollBars = systemColor(0x00);
constexpr Color sysWindowBackground = systemColor(0x05);
constexpr Color sysWindowText = systemColor(0x08);
constexpr Color sysHighlight = systemColor(0x0D);
constexpr Color sysHighlightText = systemColor(0x0E);
constexpr Color sysButtonFace = systemColor(0x0F);
constexpr Color sysButtonText = systemColor(0x12);

}  // namespace quv::form
