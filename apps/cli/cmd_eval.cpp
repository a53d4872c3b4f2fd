// eval: filled in with the diagnosis core.
#include "commands.h"

namespace quv::cli {

int cmdEval(const Args&, std::ostream&) { throw UsageError{"eval is not available yet"}; }

}  // namespace quv::cli
