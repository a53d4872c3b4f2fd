// The historian's reading linked into the program itself (the tests, a build on the core's
// archives).
#include "historianside.h"

namespace quv::host {

const HistorianSideEntry& historianSide() { return kHistorianSideEntry; }

}  // namespace quv::host
