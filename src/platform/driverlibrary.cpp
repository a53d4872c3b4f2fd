// The driver library loader: a Driver over a shared object that exports the four entry points
// of quvfunc.h.
#include <dlfcn.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/driver.h"
#include "quvfunc.h"
#include "support/failure.h"

namespace quv::platform {

namespace {

class DriverLibrary final : public Driver {
public:
    explicit DriverLibrary(std::filesystem::path path) : path_(std::move(path)) {}

    ~DriverLibrary() override
    {
        if (handle_ != nullptr) dlclose(handle_);
    }

    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    void QuvInit(int32_t& status) override
    {
        load();
        init_(&status);
    }

    void QuvDeInit() override
    {
        load();
        deInit_();
    }

    void QuvGetNodes(int32_t& count) override
    {
        load();
        getNodes_(&count);
    }

    void QuvRead(int32_t* buffer, int32_t& count) override
    {
        load();
        if (buffer == nullptr) throw Failure(errInvalidCall, standardDescription(errInvalidCall) + ": no read buffer");
        read_(buffer, &count);
    }

private:
    // Loading is tried once; its failure is kept and thrown by every call, so a display that
    // polls a broken installation reports the same cause each time without touching the file
    // system again.
    void load()
    {
        if (!loaded_) {
            loaded_ = true;
            try {
                open();
            } catch (const Failure& f) {
                failure_ = f;
            }
        }
        if (failure_) throw *failure_;
    }

    void open()
    {
        // dlopen("") would hand back the program itself, whose symbols are not a driver.
        if (path_.empty()) throw Failure(errDllLoad, standardDescription(errDllLoad) + ": no driver library configured");
        dlerror();
        void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            const std::string why = error != nullptr ? error : "unknown reason";
            // The loader's message usually starts with the file already.
            const std::string what = why.find(path_.string()) != std::string::npos ? why : path_.string() + ": " + why;
            throw Failure(errDllLoad, standardDescription(errDllLoad) + ": " + what);
        }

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
                          standardDescription(errEntryPointMissing) + " " + missing + " in " + path_.string());
        }
        // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
        init_ = reinterpret_cast<QuvInitProc>(init);
        deInit_ = reinterpret_cast<QuvDeInitProc>(deInit);
        getNodes_ = reinterpret_cast<QuvGetNodesProc>(getNodes);
        read_ = reinterpret_cast<QuvReadProc>(read);
        handle_ = handle;
    }

    std::filesystem::path path_;
    bool loaded_ = false;
    std::optional<Failure> failure_;
    void* handle_ = nullptr;
    QuvInitProc init_ = nullptr;
    QuvDeInitProc deInit_ = nullptr;
    QuvGetNodesProc getNodes_ = nullptr;
    QuvReadProc read_ = nullptr;
};

}  // namespace

std::unique_ptr<Driver> openDriverLibrary(const std::filesystem::path& path)
{
    return std::make_unique<DriverLibrary>(path);
}

}  // namespace quv::platform
