// The driver library loader: a Driver over a shared object that exports the four entry points
// of quvfunc.h.
//
// A driver keeps its own state between QuvInit and QuvDeInit (a thread, a signal handler, an
// open device), and every new circuit model calls QuvInit again without a QuvDeInit before it.
// Unloading the library while the driver may be started would pull that state, and any thread
// still running in it, out from under the host. So each library is loaded once per process and
// stays loaded until the process ends; every Driver over the same file shares that one load.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/driver.h"
#include "platform/driverchannel_p.h"
#include "platform/fileio_p.h"
#include "platform/sharedlibrary.h"
#include "quvfunc.h"
#include "support/failure.h"

namespace quv::platform {

namespace {

// The four entry points of one loaded library.
struct EntryPoints {
    QuvInitProc init = nullptr;
    QuvDeInitProc deInit = nullptr;
    QuvGetNodesProc getNodes = nullptr;
    QuvReadProc read = nullptr;
};

// Opens the library and binds its entry points. A library lacking one is closed again: it was
// never usable, so no driver state can live in it.
EntryPoints openLibrary(const std::filesystem::path& path)
{
    // dlopen("") would hand back the program itself, whose symbols are not a driver.
    if (path.empty()) throw Failure(errDllLoad, standardDescription(errDllLoad) + ": no driver library configured");
    // The loader opens the file blocking: a FIFO in its place would hold the display for ever.
    // (A bare name is searched for by the loader, not in the current folder.)
    if (path.native().find('/') != std::string::npos && detail::probeRegularFile(path) == detail::ReadResult::NotRegular)
        throw Failure(errDllLoad, standardDescription(errDllLoad) + ": " + path.string() + ": not a regular file");
    void* handle = openSharedLibrary(path);

    std::string missing;
    auto bind = [&](const char* name) {
        dlerror();
        void* symbol = dlsym(handle, name);
        if (symbol == nullptr) {
            if (!missing.empty()) missing += ", ";
            missing += name;
        }
        return symbol;
    };
    void* init = bind("QuvInit");
    void* deInit = bind("QuvDeInit");
    void* getNodes = bind("QuvGetNodes");
    void* read = bind("QuvRead");
    if (!missing.empty()) {
        dlclose(handle);
        throw Failure(errEntryPointMissing,
                      standardDescription(errEntryPointMissing) + " " + missing + " in " + path.string());
    }
    // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
    // The handle is dropped on purpose: the library is never closed.
    return {reinterpret_cast<QuvInitProc>(init), reinterpret_cast<QuvDeInitProc>(deInit),
            reinterpret_cast<QuvGetNodesProc>(getNodes), reinterpret_cast<QuvReadProc>(read)};
}

// The libraries loaded so far, by key. Only successful loads are kept: a library that could not
// be loaded is tried again by the next Driver over it (after the installation was repaired).
EntryPoints loadOnce(const std::filesystem::path& path)
{
    // Never destroyed, so that a Driver used during the end of the process still finds it.
    static auto* const loaded = new std::map<std::string, EntryPoints>();
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const std::string key = detail::driverLibraryKey(path);
    if (const auto it = loaded->find(key); it != loaded->end()) return it->second;
    const EntryPoints entries = openLibrary(path);
    loaded->emplace(key, entries);
    return entries;
}

class DriverLibrary final : public Driver {
public:
    explicit DriverLibrary(std::filesystem::path path) : path_(std::move(path)) {}

    void QuvInit(int32_t& status) override { load().init(&status); }

    void QuvDeInit() override { load().deInit(); }

    void QuvGetNodes(int32_t& count) override { load().getNodes(&count); }

    void QuvRead(int32_t* buffer, int32_t& count) override
    {
        const EntryPoints& entries = load();
        if (buffer == nullptr) throw Failure(errInvalidCall, standardDescription(errInvalidCall) + ": no read buffer");
        entries.read(buffer, &count);
    }

private:
    // Loading is tried once per Driver; its failure is kept and thrown by every call, so a
    // display that polls a broken installation reports the same cause each time without
    // touching the file system again.
    const EntryPoints& load()
    {
        if (!tried_) {
            tried_ = true;
            try {
                entries_ = loadOnce(path_);
            } catch (const Failure& f) {
                failure_ = f;
            }
        }
        if (failure_) throw *failure_;
        return entries_;
    }

    std::filesystem::path path_;
    bool tried_ = false;
    std::optional<Failure> failure_;
    EntryPoints entries_;
};

}  // namespace

// The key of a library in the process-wide tables: the file with links and dots resolved, so
// that two spellings of one path share a load. A bare name (searched by the loader) and a path
// that does not resolve stay as written.
std::string detail::driverLibraryKey(const std::filesystem::path& path)
{
    if (!path.has_parent_path()) return path.string();
    std::error_code ec;
    const auto resolved = std::filesystem::canonical(path, ec);
    return ec ? path.string() : resolved.string();
}

std::unique_ptr<Driver> openDriverLibrary(const std::filesystem::path& path)
{
    return std::make_unique<DriverLibrary>(path);
}

}  // namespace quv::platform
