#pragma once
// A throw-away installation for the benchmarks: platform settings, registry, a simulation file
// of 32 nodes and a scenario folder for the driver emulator (named by QUVFUNC_EMU_SCENARIO) in a
// temporary folder, and a language library that returns the keys. One installation serves every
// benchmark of the program (installation()), so that each finds the files the others wrote where
// the installed platform looks for them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnosis/quvglobal.h"
#include "platform/driver.h"
#include "platform/platform.h"
#include "platform/sleeper.h"
#include "support/language.h"

namespace quv::bench {

class KeyLanguage : public LanguageLibrary {
public:
    std::string GetLanguageString(std::string_view, std::string_view key) override { return std::string(key); }
    std::string GetLanguageStringParams(std::string_view, std::string_view key, std::string_view) override
    {
        return std::string(key);
    }
};

// The image of 32 ready nodes of mixed types; variant changes one input byte.
inline std::vector<int32_t> image32(int variant = 0)
{
    std::vector<int32_t> v = {0, 1, 2, 3};
    for (int i = 0; i < 32; ++i) v.insert(v.end(), {i, 0xFF, 0xFF, 0xFF, 0xFF, i % 9 + 1});
    v.insert(v.end(), {0, 0, 0, 0, 0, 0});
    v[5] = 0xFF - variant;
    return v;
}

inline std::string simulationText(const std::vector<int32_t>& values)
{
    std::string text = "Benchmark circuit\r\nNodes=32\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) text += std::to_string(values[i]) + ((i % 6 == 3) ? ",\r\n" : ", ");
    return text + "\r\n";
}

class Installation {
public:
    Installation()
    {
        // $TMPDIR, else /tmp: the file system the files are written to and read from.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quvdiag-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "c/DOV/util");
        write(root_ / "quvdiag.conf", "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=keys\n");
        write(root_ / "registry.reg",
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Jormwerk\\Version]\r\n\"InstallationDir\"=\"C:\\\\DOV\"\r\n");
        writeSimulation(image32());
        std::filesystem::create_directories(root_ / "emu");
        ::setenv("QUVFUNC_EMU_SCENARIO", (root_ / "emu/scenario.ini").c_str(), 1);
        platform::install(std::make_unique<platform::Platform>(platform::loadPlatformSettings(root_ / "quvdiag.conf")));
        setLanguageLibrary(std::make_shared<KeyLanguage>());
        resetQuvGlobal();
    }
    ~Installation()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void writeSimulation(const std::vector<int32_t>& values) const { write(simulationFile(), simulationText(values)); }
    // The driver emulator's scenario and image (in the simulation file's layout); with
    // countsInScenario the node count comes from the scenario, else from the image at each call.
    void writeEmulator(const std::vector<int32_t>& values, bool countsInScenario) const
    {
        write(root_ / "emu/scenario.ini",
              std::string("[Scenario]\n") + (countsInScenario ? "NodeCounts=32\n" : "") + "Image=image.dat\n");
        writeEmulatorImage(values);
    }
    void writeEmulatorImage(const std::vector<int32_t>& values) const { write(root_ / "emu/image.dat", simulationText(values)); }
    std::filesystem::path simulationFile() const { return root_ / "c/DOV/util/data.dat"; }
    const std::filesystem::path& root() const noexcept { return root_; }

    // Waits until the files written last are older than the stamp slack of the file caches
    // (platform/watchedfile.h), as the files of an installed system are: younger ones are read
    // and compared at every look.
    static void waitUntilAged(const std::filesystem::path& file)
    {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const auto stamp = std::max(st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                                    st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec);
        const auto age = std::chrono::nanoseconds(now.tv_sec * 1'000'000'000LL + now.tv_nsec - stamp);
        const auto slack = std::chrono::milliseconds(2100);
        if (age < slack) std::this_thread::sleep_for(slack - age);
    }
    void waitUntilAged() const
    {
        for (const char* f : {"registry.reg", "c/DOV/util/data.dat", "emu/scenario.ini", "emu/image.dat"})
            waitUntilAged(root_ / f);
    }

private:
    // Leaves a file that holds text already alone, so that it stays as old as it is.
    static void write(const std::filesystem::path& file, const std::string& text)
    {
        {
            std::ifstream in(file, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in && now == text) return;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::filesystem::path root_;
};

// The installation of this benchmark program, made at the first call.
inline Installation& installation()
{
    static Installation inst;
    return inst;
}

// A driver answering at once from memory.
class MemoryDriver : public platform::Driver {
public:
    std::vector<int32_t> image = image32();
    void QuvInit(int32_t& status) override { status = 1; }
    void QuvDeInit() override {}
    void QuvGetNodes(int32_t& count) override { count = 32; }
    void QuvRead(int32_t* buffer, int32_t&) override { std::copy(image.begin(), image.end(), buffer); }
};

class NoPause : public platform::Sleeper {
public:
    void pause(std::chrono::milliseconds) override {}
};

}  // namespace quv::bench
