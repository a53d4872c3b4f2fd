// poll: filled in with the diagnosis core.
#include "commands.h"

namespace quv::cli {

int cmdPoll(const Args&, std::ostream&) { throw UsageError{"poll is not available yet"}; }

}  // namespace quv::cli
