#pragma once
// The row texts of the error view: one row per pending error, read from the driver's error
// protocol and from the two-channel tests of the marked node's inputs.
#include <string>
#include <vector>

#include "support/collection.h"
#include "support/guarded.h"

namespace quv {
class QuvCircuit;
}

namespace quv::views {

// At most this many row texts are kept.
inline constexpr int32_t kMaxErrorRows = 32;

// The row texts in the order communication, global, output, cross-circuit, two-channel; each
// "class text" + " " + number. A text beyond the 32nd is dropped, and each such attempt is a
// failure that sink logs as label + description.
Collection<std::string> ErrorRowTexts(const QuvCircuit& circuit, std::string_view label, const LogSink& sink);

// What the error view's rows below the heading show for n pending errors and those texts: the
// no-error text alone when n is 0, else n rows (empty where there is no text).
std::vector<std::string> ErrorGridRows(int16_t n, const Collection<std::string>& texts);

}  // namespace quv::views
