#pragma once
// Which view the control shows (iViewType), and the values start-up raises CloseView with. The
// numbers are the host interface's: hosts compare them, so they never change.
#include <cstdint>

namespace quv::control {

enum ViewType : int16_t {
    kViewBusy = -1,      // a detail view is being built or refreshed: grid events are ignored
    kViewCircuit = 0,    // the node graph with the node legend
    kViewConfig = 1,     // the configuration tree
    kViewState = 2,      // the input states of the marked node
    kViewError = 3,      // the pending errors
};

// Start-up raises CloseView(kStartupBase + k): k = kStartupLedsCreated when this start made the
// state lamps, 0 otherwise; after a failed start with an error protocol, k = its error code.
inline constexpr int16_t kStartupBase = 10000;
inline constexpr int16_t kStartupLedsCreated = 13;
// Error codes from 1 to this open the error view after a failed start.
inline constexpr uint8_t kStartupMaxProtocolCode = 32;

}  // namespace quv::control
