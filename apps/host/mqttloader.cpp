// The MQTT side as a module of its own (quvdiag-host-mqtt.so), loaded at the first call: in the
// installation's private library folder, or beside the program in a build tree.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "mqttside.h"
#include "platform/installation.h"
#include "quvdiag_version.h"
#include "support/failure.h"

namespace quv::host {

namespace {

namespace fs = std::filesystem;

fs::path modulePath()
{
    if (const auto& installation = platform::currentInstallation()) return installation->prefix / QUVDIAG_HOST_MQTT_FROM_PREFIX;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path() : self.parent_path()) / QUVDIAG_HOST_MQTT_FILE;
}

[[noreturn]] void cannotLoad(const fs::path& path, const std::string& why)
{
    // The loader's message usually starts with the file already.
    const std::string what = why.find(path.string()) != std::string::npos ? why : path.string() + ": " + why;
    throw Failure(errDllLoad, standardDescription(errDllLoad) + ": the MQTT side " + what);
}

const MqttSideEntry& load()
{
    const fs::path path = modulePath();
    dlerror();
    // Bound now: a symbol the module misses is said here, not when a call first needs it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        cannotLoad(path, error ? error : "unknown reason");
    }
    // Never closed: its publishers and windows live until the program ends.
    const auto entry = reinterpret_cast<decltype(&quvdiag_host_mqtt_side)>(dlsym(handle, kMqttSideSymbol));
    const MqttSideEntry* side = entry ? entry() : nullptr;
    if (!side) cannotLoad(path, std::string("no ") + kMqttSideSymbol);
    if (std::string(side->version) != QUVDIAG_VERSION_STRING)
        cannotLoad(path, std::string("of version ") + side->version + ", this program is of " + QUVDIAG_VERSION_STRING);
    return *side;
}

}  // namespace

const MqttSideEntry& mqttSide()
{
    // A failed load throws out of the initialisation, so the next call tries again.
    static const MqttSideEntry& side = load();
    return side;
}

}  // namespace quv::host
