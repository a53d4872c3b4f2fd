#pragma once
// The one rule for the state a node's tile shows, which the history records and a publisher
// sends: the node element's display state, with its node type's hidden inputs left out; a node
// without a tile (not laid out) counts every input.
#include <cstdint>

namespace quv::shell {
class QuvDiagDisplay;
}

namespace quv::history {

// 0 ready, 1 not ready, 2 error. Needs the display's model (display.circuit() not null).
int16_t tileState(const shell::QuvDiagDisplay& display, int16_t node);

}  // namespace quv::history
