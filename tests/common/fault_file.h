#pragma once
// The fault line of the misbehaving driver library (tests/platform/faulty_driver.cpp): a file
// named by QUVFUNC_FAULT for one scope, and a way to wait for a condition that a driver thread or
// helper process brings about in its own time.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "common/scoped_env.h"
#include "common/temp_folder.h"

namespace quv::test {

class FaultFile {
public:
    explicit FaultFile(const std::string& line = "healthy")
        : env_("QUVFUNC_FAULT", (folder_.path() / "fault").string())
    {
        set(line);
    }
    // On the way out the driver is healthy again, so that a call hanging in it returns.
    ~FaultFile() { set("healthy"); }
    FaultFile(const FaultFile&) = delete;
    FaultFile& operator=(const FaultFile&) = delete;

    // Replaced whole, so the driver never reads half a line.
    void set(const std::string& line) const
    {
        const auto next = folder_.path() / "fault.next";
        std::ofstream(next, std::ios::trunc) << line << '\n';
        std::filesystem::rename(next, folder_.path() / "fault");
    }

private:
    TempFolder folder_{"quvfault"};
    ScopedEnv env_;
};

// For one scope, processes started from here die of SIGSEGV as such: under AddressSanitizer a
// helper would otherwise report the signal at length and exit in its own way, later than the
// deadlines of the tests.
class RawSegv {
public:
    RawSegv() : env_("ASAN_OPTIONS", current() + ":handle_segv=0") {}

private:
    static std::string current()
    {
        const char* v = std::getenv("ASAN_OPTIONS");
        return v ? v : "";
    }
    ScopedEnv env_;
};

// True as soon as condition holds, false when it still does not after limit. For conditions
// that another thread or process brings about (a hung call returning, a helper restarting).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace quv::test
