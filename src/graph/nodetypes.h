#pragma once
// Node types: the low four bits of a node's module type, and the name under which the layout
// looks the type's configuration record up.
#include <cstdint>
#include <string>

namespace quv {
struct QuvNode;
}

namespace quv::graph {

// Type codes the layout tests for by number.
inline constexpr uint8_t kTypeCodeMask = 15;
inline constexpr uint8_t kTypeGpb = 8;  // a GPB node begins a robot group (except as node 2)

uint8_t typeCode(const QuvNode& node) noexcept;
// "TPX", "PWR", "XSB", "IFB", "OPT", "GPB", "CHK", "DOOR1", "DOOR2"; any other code is "OPT".
std::string nodeTypeName(uint8_t code);

}  // namespace quv::graph
