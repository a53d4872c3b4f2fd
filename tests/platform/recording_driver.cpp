// A driver library that writes down its life: "load" when the loader maps it, "unload" when it
// is unmapped, and one line per call ("QuvInit 608", "QuvDeInit", "QuvGetNodes", "QuvRead 2"),
// appended to the file that QUVFUNC_RECORD names at that moment (nothing when it is unset).
//
// It answers like a small healthy circuit: started at base address 0x260 only, then two ready
// nodes without an error protocol; stopped, it reports no nodes. Plain C library calls only, so
// that nothing keeps the library mapped once it is closed: the tests rely on that to tell
// whether the loader closed it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quvfunc.h"

namespace {

bool started = false;

void record(const char* line)
{
    const char* file = std::getenv("QUVFUNC_RECORD");
    if (file == nullptr || *file == '\0') return;
    if (std::FILE* f = std::fopen(file, "a")) {
        std::fputs(line, f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

__attribute__((constructor)) void loaded() { record("load"); }
__attribute__((destructor)) void unloaded() { record("unload"); }

}  // namespace

extern "C" QUVFUNC_EXPORT void QuvInit(int32_t* status)
{
    char line[32];
    std::snprintf(line, sizeof line, "QuvInit %d", static_cast<int>(*status));
    record(line);
    started = *status == QUVFUNC_BASE_ADDRESS_1;
    *status = started ? 1 : 0;
}

extern "C" QUVFUNC_EXPORT void QuvDeInit(void)
{
    record("QuvDeInit");
    started = false;
}

extern "C" QUVFUNC_EXPORT void QuvGetNodes(int32_t* count)
{
    record("QuvGetNodes");
    *count = started ? 2 : 0;
}

extern "C" QUVFUNC_EXPORT void QuvRead(int32_t* buffer, int32_t* count)
{
    char line[32];
    std::snprintf(line, sizeof line, "QuvRead %d", static_cast<int>(*count));
    record(line);
    std::memset(buffer, 0, QUVFUNC_IMAGE_SIZE * sizeof(int32_t));
    if (!started) return;
    // Header, then two nodes numbered from 0 with every input set, then an empty protocol.
    for (int32_t i = 0; i < 2; ++i) {
        int32_t* node = buffer + 4 + 6 * i;
        node[0] = i;
        node[1] = node[2] = node[3] = node[4] = 0xFF;
        node[5] = 15;
    }
}
