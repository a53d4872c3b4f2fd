/*
 * Reduces a module type to its type code and maps that code to a configuration name.
 */
#include "graph/nodetypes.h"

#include "diagnosis/diagdata.h"

namespace quv::graph {

uint8_t typeCode(const QuvNode& node) noexcept { return static_cast<uint8_t>(node.lDiagData.ModType & kTypeCodeMask); }

std::string nodeTypeName(uint8_t code)
{
    // Masked again, so an unmasked value works too: 24 & 15 = 8 gives "GPB".
    switch (code & kTypeCodeMask) {
    case 15: return "TPX";
    case 10: return "PWR";
    case 14: return "XSB";
    case 5: return "IFB";
    case 11: return "OPT";
    case kTypeGpb: return "GPB";
    case 9: return "CHK";
    case 6: return "DOOR1";
    case 7: return "DOOR2";
    default: return "OPT";
    }
}

}  // namespace quv::graph
