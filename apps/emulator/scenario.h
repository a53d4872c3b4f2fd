#pragma once
// The scenario of the driver emulator: which base addresses answer, which node counts the
// driver reports and which image file it delivers. The files are looked at at each call and
// parsed again when they changed, so editing them changes the emulated circuit while a display
// runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textfile.h"
#include "platform/watchedfile.h"
#include "platform/watchedfilenotices.h"

namespace quv::emu {

struct Scenario {
    std::vector<int32_t> baseAddresses;  // addresses at which QuvInit succeeds
    int32_t initStatus = 1;              // what QuvInit reports for an answering address
    std::vector<int32_t> nodeCounts;     // reported in turn, the last one repeating; empty: the image's count
    std::filesystem::path image;         // absolute or empty (no image: all values 0, count 0)
    bool answerWhenStopped = false;      // calls before QuvInit / after QuvDeInit answer as if started
};

// One value of an INI text: first matching section and key (letter case ignored), blanks
// trimmed, one pair of enclosing quotes removed, a remark from a ';' at the start or after a
// blank dropped (as the platform settings reader does). nullopt when the section or key is
// missing.
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key);

// nullopt when the file cannot be read.
std::optional<Scenario> loadScenario(const std::filesystem::path& file);
// The scenario in text, read from file (relative image paths are relative to its folder).
Scenario parseScenario(std::string_view text, const std::filesystem::path& file);

struct Image {
    int32_t nodeCount = 0;        // the number after "=" in the second field
    std::vector<int32_t> values;  // the fields from the third on, at most 256
};

// A file in the layout of the simulation file, split into fields by the simulation reader's
// own rule (splitSimulationFields). A missing or unreadable file is an empty image.
Image loadImage(const std::filesystem::path& file);
Image parseImage(std::string_view text);

// The scenario and its image as the calls answer from them, each file parsed once per version
// (platform/watchedfile.h): an edited file is parsed again at the next call, also when the edit
// kept its size and second. The kernel's notices of the files' folders tell which files were
// touched (platform/watchedfilenotices.h), so that a call on files nothing touched asks the file
// system nothing; without notices, or for a file they do not cover, an unchanged file costs one
// stat a look.
class ScenarioSource {
public:
    ScenarioSource();
    // Before the looks of each call: takes in what was done to the files since the last one.
    void beginCall() { notices_.collect(); }
    // The scenario to answer from now: the file $QUVFUNC_EMU_SCENARIO names, else key Scenario
    // of section [Emulator] of the platform settings file (found as the platform finds it:
    // $QUVDIAG_CONFIG, else /etc/quvdiag/quvdiag.conf), relative to that file's folder. nullptr
    // when none is named or it cannot be read.
    const Scenario* scenario();
    // The image of file now (an empty image for an empty path or a file that cannot be read).
    const Image& image(const std::filesystem::path& file);

private:
    platform::WatchedFileNotices notices_;  // before the files, which refer to it
    platform::WatchedFile settings_{{}, platform::limits::kSettings};
    platform::WatchedFile scenarioFile_{{}, platform::limits::kEmulatorScenario};
    platform::WatchedFile imageFile_{{}, platform::limits::kEmulatorImage};
    std::optional<std::filesystem::path> named_;  // what the settings file names
    std::optional<Scenario> scenario_;
    Image image_;
};

}  // namespace quv::emu
