#pragma once
// What tells the two layouts of the circuit view apart. Both run one algorithm
// (CircuitLayout::build); everything that differs between the large and the compact view is a
// value here.
#include <cstdint>

#include "graph/sizemode.h"

namespace quv::graph {

struct LayoutStyle {
    // The template element's size and size mode; loaded elements start with the template's size.
    double elementHeight;
    double elementWidth;
    int16_t templateSize;
    // Whether every element gets iSize = kSizeLarge; otherwise it keeps its initial small mode.
    bool writeElementSize;
    // Row step = control height / rowStepDivisor + 50; column step = control width /
    // columnStepDivisor * columnStepFactor; both rounded halves to even.
    double rowStepDivisor;
    double columnStepDivisor;
    double columnStepFactor;
    // Added to the left of every element.
    double leftMargin;
    // Scrollable: the canvas is sized from the grid, the bars are set up above 6 nodes, the
    // remembered scroll positions start again and the canvas is widened after the nodes.
    // Otherwise the canvas is the visible area, both bars are hidden and the remembered
    // positions stay.
    bool scrollable;
    // Puts the two strips back at their home positions first (the large view's scrolling moves
    // them with the canvas).
    bool homeStrips;
};

inline constexpr LayoutStyle kLargeLayout{1830, 1400, kSizeLarge, true, 12, 80, 7, 0, true, false};
inline constexpr LayoutStyle kCompactLayout{880, 680, kSizeSmall, false, 20, 75, 1, 200, false, true};

}  // namespace quv::graph
