#pragma once
// The codes of the style properties, named. They keep their numbers: the properties are
// int16_t codes in the model, the dump and the files that name them.
#include <cstdint>

namespace quv::form {

// BackStyle of labels and shapes.
enum class BackStyleCode : int16_t { Transparent = 0, Opaque = 1 };
// BorderStyle of panels and labels (none or a fixed single line), of shapes (no outline or a
// solid one): 0 draws no border, 1 a single line.
enum class BorderStyleCode : int16_t { None = 0, FixedSingle = 1 };
// Alignment of a label's caption.
enum class AlignmentCode : int16_t { LeftJustify = 0, RightJustify = 1, Center = 2 };
// FillStyle of shapes.
enum class FillStyleCode : int16_t { Solid = 0, Transparent = 1 };
// ScrollBars of grids.
enum class ScrollBarsCode : int16_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };
// LabelEdit of trees: automatic lets the user start an edit, manual leaves starting to code.
enum class LabelEditCode : int16_t { Automatic = 0, Manual = 1 };

constexpr int16_t code(BackStyleCode v) noexcept { return static_cast<int16_t>(v); }
constexpr int16_t code(BorderStyleCode v) noexcept { return static_cast<int16_t>(v); }
constexpr int16_t code(AlignmentCode v) noexcept { return static_cast<int16_t>(v); }
constexpr int16_t code(FillStyleCode v) noexcept { return static_cast<int16_t>(v); }
constexpr int16_t code(ScrollBarsCode v) noexcept { return static_cast<int16_t>(v); }
constexpr int16_t code(LabelEditCode v) noexcept { return static_cast<int16_t>(v); }

}  // namespace quv::form
