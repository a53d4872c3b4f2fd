#pragma once
// Helpers of the node state evaluation that need no model: the channel comparison and the names
// of the twelve input states.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/collection.h"
#include "support/nodedisplaystate.h"

namespace quv {

inline constexpr int kInputStateCount = 12;

// Per-state flags of a node (item i = state i + 1): -1 = the state counts, 0 = hidden.
using StateFlags = std::span<const int16_t>;

// The language keys: the list title, then the names of states 1 to 12.
inline constexpr std::array<std::string_view, kInputStateCount + 1> kStateNameKeys = {
    "QuvDiagState",     "QuvDiagSafetySwPs",  "QuvDiagDrives",    "QuvDiagQInput", "QuvDiagSafetySW",
    "QuvDiagOPMode",    "QuvDiagUSRProt",     "QuvDiagEStopX",    "QuvDiagEStopL", "QuvDiagRHelpCont",
    "QuvDiagDrivesActiv", "QuvDiagE2Connect", "QuvDiagDrivesOn",
};

// Whether the two channels disagree on bits 7 and 4 of their first byte, or agree on a
// combination that bit 4 of B2 contradicts.
bool IsChannelMismatch(uint8_t A1, uint8_t B1, uint8_t B2);

// The translated names of kStateNameKeys, in order. Fails when a text cannot be looked up.
Collection<std::string> GetStateNames();

}  // namespace quv
