/*
 * Keeps the process-wide flags in a function-local static, constructed on first use.
 */
#include "diagnosis/quvglobal.h"

namespace quv {

QuvGlobalFlags& QuvGlobal()
{
    static QuvGlobalFlags flags;
    return flags;
}

void resetQuvGlobal() { QuvGlobal() = QuvGlobalFlags{}; }

}  // namespace quv
