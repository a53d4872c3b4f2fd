#pragma once
// A copy of the example cell in a folder of its own, for a whole program to run on: its platform
// settings (the shipped catalogues, English), optionally an [MQTT] section, and the simulation
// file a benchmark rewrites to give the program changed reads. Removed at the end.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/temp_folder.h"

namespace quv::bench {

class CellCopy {
public:
    // mqttPort > 0: the settings name a broker on 127.0.0.1 at that port, the cell as cellName.
    explicit CellCopy(int mqttPort = 0, const std::string& cellName = "bench")
    {
        namespace fs = std::filesystem;
        fs::copy(fs::path(QUVDIAG_EXAMPLES_DIR) / "cell", root_.path(), fs::copy_options::recursive);
        std::ofstream conf(settingsFile(), std::ios::trunc);
        conf << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues="
             << (fs::path(QUVDIAG_EXAMPLES_DIR).parent_path() / "data" / "lang").string() << "\nCodec=windows-1252\n";
        if (mqttPort > 0) conf << "[MQTT]\nHost=127.0.0.1\nPort=" << mqttPort << "\nCell=" << cellName << "\n";
        std::ifstream in(simulationFile(), std::ios::binary);
        shipped_.assign(std::istreambuf_iterator<char>(in), {});
        if (shipped_.find(kNode1) == std::string::npos) throw std::runtime_error("example simulation file without node 1's line");
        std::filesystem::create_directories(configHome());
    }

    std::filesystem::path settingsFile() const { return root_.path() / "quvdiag.conf"; }
    std::filesystem::path simulationFile() const { return root_.path() / "c" / "DOV" / "util" / "data.dat"; }
    // Where the program keeps its remembered window layout (XDG_CONFIG_HOME).
    std::filesystem::path configHome() const { return root_.path() / "config"; }
    std::filesystem::path file(const std::string& relative) const { return root_.path() / relative; }

    // The shipped image with node 1's first input byte 255 - variant % 4 (255, 254, 253, 252):
    // each write of the next variant is a changed read, even when a poll missed one.
    void writeVariant(int variant) const
    {
        std::string text = shipped_;
        text.replace(text.find(kNode1), std::string(kNode1).size(), "\n0," + std::to_string(255 - variant % 4) + ",");
        const std::filesystem::path next = simulationFile().string() + ".next";
        std::ofstream(next, std::ios::binary | std::ios::trunc) << text;
        std::filesystem::rename(next, simulationFile());
    }

private:
    static constexpr const char* kNode1 = "\n0,255,";
    test::TempFolder root_{"quvdiag-bench-cell"};
    std::string shipped_;
};

}  // namespace quv::bench
