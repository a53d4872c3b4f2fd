// A driver library that misbehaves on demand. The file that QUVFUNC_FAULT names holds one line,
// read again at every call (no file, or no variable: healthy):
//
//   healthy                 answer like a small healthy circuit
//   hang [ENTRY]            do not return until the line says something else (the line is
//                           replaced by a rename in its folder: the folder is watched)
//   sleep MS [ENTRY]        return after MS milliseconds
//   crash [ENTRY]           die of SIGSEGV
//   abort [ENTRY]           call abort()
//   exit [ENTRY]            call exit(3)
//   garbage [ENTRY]         answer values no image or count can hold
//
// ENTRY is the entry point that misbehaves (QuvInit, QuvDeInit, QuvGetNodes, QuvRead; "all" for
// every one); without it, QuvRead. Healthy, it starts at base address 0x260 only and reports two
// ready nodes; header byte 1 counts the reads (it is not compared, so the image stays unchanged).
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quvfunc.h"

namespace {

bool started = false;
int32_t reads = 0;

struct Fault {
    char mode[32] = "healthy";
    char entry[32] = "QuvRead";
    long ms = 0;
};

Fault currentFault()
{
    Fault f;
    const char* file = std::getenv("QUVFUNC_FAULT");
    if (file == nullptr || *file == '\0') return f;
    std::FILE* in = std::fopen(file, "r");
    if (in == nullptr) return f;
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, in) != nullptr;
    std::fclose(in);
    if (!got) return f;
    char word[3][32] = {};
    const int n = std::sscanf(line, "%31s %31s %31s", word[0], word[1], word[2]);
    if (n < 1) return f;
    std::snprintf(f.mode, sizeof f.mode, "%s", word[0]);
    int next = 1;
    if (std::strcmp(f.mode, "sleep") == 0 && n > 1) f.ms = std::strtol(word[next++], nullptr, 10);
    if (n > next) std::snprintf(f.entry, sizeof f.entry, "%s", word[next]);
    return f;
}

bool is(const Fault& f, const char* mode) { return std::strcmp(f.mode, mode) == 0; }

// Returns once the fault line says something else than hang: it is replaced by a rename into
// its folder (tests/common/fault_file.h), which the folder's watch hears. The watch is set
// before the line is read again, so that no change falls between the two.
void waitWhileHanging()
{
    const char* file = std::getenv("QUVFUNC_FAULT");
    std::string folder = file ? file : ".";
    folder = folder.find('/') == std::string::npos ? "." : folder.substr(0, folder.rfind('/') + 1);
    const int watch = inotify_init1(IN_CLOEXEC);
    const bool watched = watch >= 0 && inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF) >= 0;
    while (is(currentFault(), "hang")) {
        alignas(inotify_event) char events[4096];
        // Without a watch (the system's inotify instances used up) the line is looked at again
        // every 2 ms.
        if (!watched || (read(watch, events, sizeof events) < 0 && errno != EINTR)) usleep(2000);
    }
    if (watch >= 0) close(watch);
}

// Misbehaves as the fault file says, when it names this entry point. True when the call is to
// answer garbage.
bool misbehave(const char* entry)
{
    Fault f = currentFault();
    if (std::strcmp(f.entry, entry) != 0 && std::strcmp(f.entry, "all") != 0) return false;
    if (is(f, "hang")) {
        waitWhileHanging();
        return false;
    }
    if (is(f, "sleep")) usleep(static_cast<useconds_t>(f.ms * 1000));
    if (is(f, "crash")) raise(SIGSEGV);
    if (is(f, "abort")) std::abort();
    if (is(f, "exit")) std::exit(3);
    return is(f, "garbage");
}

}  // namespace

extern "C" QUVFUNC_EXPORT void QuvInit(int32_t* status)
{
    const bool garbage = misbehave("QuvInit");
    started = *status == QUVFUNC_BASE_ADDRESS_1;
    *status = garbage ? -77777 : started ? 1 : 0;
}

extern "C" QUVFUNC_EXPORT void QuvDeInit(void)
{
    misbehave("QuvDeInit");
    started = false;
}

extern "C" QUVFUNC_EXPORT void QuvGetNodes(int32_t* count)
{
    const bool garbage = misbehave("QuvGetNodes");
    *count = garbage ? 77777 : started ? 2 : 0;
}

extern "C" QUVFUNC_EXPORT void QuvRead(int32_t* buffer, int32_t* count)
{
    const bool garbage = misbehave("QuvRead");
    std::memset(buffer, 0, QUVFUNC_IMAGE_SIZE * sizeof(int32_t));
    if (garbage) {
        for (int i = 0; i < QUVFUNC_IMAGE_SIZE; ++i) buffer[i] = 0x10000 + i;
        return;
    }
    if (!started) return;
    buffer[0] = ++reads & 0xFF;
    for (int32_t i = 0; i < 2 && i < *count; ++i) {
        int32_t* node = buffer + 4 + 6 * i;
        node[0] = i;
        node[1] = node[2] = node[3] = node[4] = 0xFF;
        node[5] = 15;
    }
}
