/*
 * Finds a module's file, opens it and hands out its table, kept for the rest of the run.
 * loadHostModule in the header ties the steps together: hostModuleSymbol gets the entry function,
 * calling that gives the table, and checkHostModuleVersion compares the versions before mqttSide()
 * or historianSide() returns it.
 */
#include "hostmodule.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "historianside.h"
#include "mqttside.h"
#include "platform/installation.h"
#include "platform/sharedlibrary.h"
#include "quvdiag_version.h"
#include "support/failure.h"

namespace quv::host {

namespace {

namespace fs = std::filesystem;

// An installed program looks below its prefix, any other beside its own executable:
// /build/host/prog gives /build/host/ and the file name.
fs::path modulePath(const char* file)
{
    if (const auto& installation = platform::currentInstallation())
        return installation->prefix / QUVDIAG_HOST_MODULE_DIR_FROM_PREFIX / file;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path() : self.parent_path()) / file;
}

[[noreturn]] void cannotLoad(const char* what, const fs::path& path, const std::string& why)
{
    throw Failure(errDllLoad, standardDescription(errDllLoad) + ": " + what + " " + path.string() + ": " + why);
}

}  // namespace

void* hostModuleSymbol(const char* file, const char* symbol, const char* what)
{
    const fs::path path = modulePath(file);
    // Bound now: a symbol the module misses is said here, not when a call first needs it.
    void* handle = platform::openSharedLibrary(path, what);
    void* entry = dlsym(handle, symbol);
    if (!entry) cannotLoad(what, path, std::string("no ") + symbol);
    return entry;
}

void checkHostModuleVersion(const char* version, const char* file, const char* what)
{
    // Checked first, as a std::string must not be made from null; loadHostModule passes null when
    // the module returned no table.
    if (!version) cannotLoad(what, modulePath(file), "no table");
    // Only the same string passes: 1.2.0 and 1.2.1 do not go together.
    if (std::string(version) != QUVDIAG_VERSION_STRING)
        cannotLoad(what, modulePath(file), std::string("of version ") + version + ", this program is of " + QUVDIAG_VERSION_STRING);
}

// A failed load throws out of the initialisation, so the next call tries again.
const MqttSideEntry& mqttSide()
{
    // Loaded and checked once; later calls return the same table.
    static const auto& side = loadHostModule<MqttSideEntry>(QUVDIAG_HOST_MQTT_FILE, kMqttSideSymbol, "the MQTT side");
    return side;
}

#ifdef QUVDIAG_HOST_HISTORIAN_FILE
const HistorianSideEntry& historianSide()
{
    static const auto& side =
        loadHostModule<HistorianSideEntry>(QUVDIAG_HOST_HISTORIAN_FILE, kHistorianSideSymbol, "the historian's reading");
    return side;
}
#endif

}  // namespace quv::host
