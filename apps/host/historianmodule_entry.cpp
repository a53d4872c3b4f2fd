// The entry of the historian reading's module (quvdiag-host-historian.so): its table, the one
// symbol it exports (historianmodule.map).
#include "historianside.h"

extern "C" const quv::host::HistorianSideEntry* quvdiag_host_historian_side() noexcept { return &quv::host::kHistorianSideEntry; }
