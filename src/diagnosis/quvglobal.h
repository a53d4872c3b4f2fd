#pragma once
// Process-wide flags shared by every object of the library: the control sets them at start-up,
// the model, the driver wrapper and the node elements read them.
#include <array>
#include <cstdint>

namespace quv {

// The driver's last error protocol: byte 0 is the error code (0 = none), bytes 1 to 5 are the
// information bytes 1 to 5 (byte 5 is always 0), byte 6 is kept but not read.
using ErrProtRecord = std::array<uint8_t, 7>;

struct QuvGlobalFlags {
    bool bLogOn = false;       // set by start-up when the log file exists; never reset
    bool bSimData = false;     // node data come from the simulation file
    bool bGraphState = false;  // node elements show their state lamps
    ErrProtRecord ErrProt{};
};

// The one instance. Tests reset it with resetQuvGlobal().
QuvGlobalFlags& QuvGlobal();
void resetQuvGlobal();

}  // namespace quv
