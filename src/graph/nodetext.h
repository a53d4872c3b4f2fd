#pragma once
// Texts the layout derives for a node element: its label captions and its lamp keys.
#include <memory>
#include <string>

#include "support/collection.h"

namespace quv::graph {

// The language text of a label value; a value without a text shows without its "QuvDiag"
// prefix (compared in any letter case), any other value as it is. Fails when no language
// library answers.
std::string translatedLabel(const std::string& label);

// The states to show as lamps: the comma-separated items of SVIS, upper-cased, each keyed by
// itself. An empty item names no state and makes no lamp; a state named twice fails (457).
std::shared_ptr<Collection<std::string>> visibleStates(const std::string& svis);

}  // namespace quv::graph
