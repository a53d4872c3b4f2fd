#pragma once
// The safety-circuit driver as the diagnosis code sees it: the four entry points of the driver
// library. Every call may fail with Failure (for example when the library cannot be loaded).
#include <cstdint>
#include <filesystem>
#include <memory>

namespace quv::platform {

inline constexpr int kDriverImageSize = 256;

class Driver {
public:
    virtual ~Driver() = default;
    virtual void QuvInit(int32_t& status) = 0;
    virtual void QuvDeInit() = 0;
    virtual void QuvGetNodes(int32_t& count) = 0;
    // buffer holds kDriverImageSize values.
    virtual void QuvRead(int32_t* buffer, int32_t& count) = 0;
};

// The driver library at path, loaded with dlopen on first call. Each library file is loaded
// once per process and never unloaded: every Driver over it shares that load, so a driver
// started by one circuit model keeps its state when the next model takes over. A missing
// library or entry point makes every call fail (48 resp. 453) with a description naming what
// is missing; the next Driver over the same path tries to load it again.
std::unique_ptr<Driver> openDriverLibrary(const std::filesystem::path& path);

}  // namespace quv::platform
