#pragma once
// A node's display state: what the evaluation of its inputs gives (IsNodeState) and what its
// node element shows (iIsError). It sits below both, so that neither knows the other.
#include <cstdint>

namespace quv {

// The numbers are stored in the node elements and compared by the refresh, so they keep their
// values.
enum NodeDisplayState : int16_t {
    kNodeEvalFailed = -1,
    kNodeReady = 0,
    kNodeNotReady = 1,
    kNodeError = 2,
    kNodeNotReadyWithProtocol = 3,  // not ready, and the protocol names this node (1 | 2)
};

}  // namespace quv
