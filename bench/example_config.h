#pragma once
// The example installation's QUVDIAG.INI in the benchmark installation, shared by the
// configuration benchmarks.
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench_installation.h"
#include "platform/platform.h"

namespace quv::bench {

struct ExampleConfig {
    std::filesystem::path file;  // native path of C:\DOV\Roboter\Init\QUVDIAG.INI
    std::string bytes;           // the example as shipped
};

inline const ExampleConfig& exampleConfig()
{
    static const ExampleConfig config = [] {
        (void)installation();
        ExampleConfig c;
        c.file = platform::current().settings().driveC / "DOV/Roboter/Init/QUVDIAG.INI";
        std::filesystem::create_directories(c.file.parent_path());
        std::ifstream in(QUVDIAG_EXAMPLES_DIR "/sim/c/DOV/Roboter/Init/QUVDIAG.INI", std::ios::binary);
        c.bytes.assign(std::istreambuf_iterator<char>(in), {});
        return c;
    }();
    return config;
}

// Puts the shipped bytes back (when they changed) and waits until the file is older than the INI
// engine's stamp slack, as an installed file is: younger ones are compared byte by byte.
inline void restoreAgedExample()
{
    const ExampleConfig& c = exampleConfig();
    std::string now;
    {
        std::ifstream in(c.file, std::ios::binary);
        now.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (now != c.bytes) std::ofstream(c.file, std::ios::binary | std::ios::trunc) << c.bytes;
    struct stat st {};
    ::stat(c.file.c_str(), &st);
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    const auto age = std::chrono::seconds(t.tv_sec - st.st_ctim.tv_sec) + std::chrono::nanoseconds(t.tv_nsec - st.st_ctim.tv_nsec);
    const auto slack = std::chrono::milliseconds(2100);
    if (age < slack) std::this_thread::sleep_for(slack - age);
}

}  // namespace quv::bench
