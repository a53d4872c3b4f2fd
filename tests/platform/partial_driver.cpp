// A driver library that lacks QuvDeInit and QuvGetNodes, for the loader's missing-entry-point
// path.
#include <algorithm>

#include "quvfunc.h"

extern "C" QUVFUNC_EXPORT void QuvInit(int32_t* status) { *status = 1; }

extern "C" QUVFUNC_EXPORT void QuvRead(int32_t* buffer, int32_t*) { std::fill(buffer, buffer + QUVFUNC_IMAGE_SIZE, 0); }
