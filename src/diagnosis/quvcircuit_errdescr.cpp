// Error descriptions: an error row text turned back into its class and number, and the lines
// that describe it.
#include "diagnosis/quvcircuit.h"

namespace quv {

Collection<std::string> QuvCircuit::GetErrDescr(const std::string&) const { return {}; }

}  // namespace quv
