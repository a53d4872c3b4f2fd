// The configuration file QUVDIAG.INI: reading it into the model and answering queries.
#include "diagnosis/quvcircuit.h"

namespace quv {

// Not read yet: the layout finds no settings and falls back to its defaults.
bool QuvCircuit::ReadConfDat() { return false; }

std::string QuvCircuit::GetConfData(std::string_view, std::string_view, std::string_view) const { return {}; }

int32_t QuvCircuit::GetColor(int32_t color) { return color; }

}  // namespace quv
