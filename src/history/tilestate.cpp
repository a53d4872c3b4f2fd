/*
 * Answers from the tile's own stored state when the node has a tile, and otherwise asks the
 * circuit model with a mask that hides no input.
 */
#include "history/tilestate.h"

#include <array>

#include "control/displayform.h"
#include "diagnosis/quvcircuit.h"
#include "shell/quvdiagdisplay.h"

namespace quv::history {

int16_t tileState(const shell::QuvDiagDisplay& display, int16_t node)
{
    static constexpr std::array<int16_t, kInputStateCount> kEveryInput = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const auto& tiles = display.form().QuvDiagNode;
    return tiles.Exists(node) ? tiles(node).iIsError : display.circuit()->IsNodeState(node, kEveryInput);
}

}  // namespace quv::history
