#pragma once
// The simulation file as the polls read it: its path located, its bytes kept per version of the
// file (platform/watchedfile.h) and what they parse into, so that a poll of an aged file that
// nothing changed costs one stat. A file younger than two seconds is read and compared at every
// look, so that no edit is missed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/watchedfile.h"
#include "support/failure.h"

namespace quv {
namespace platform {
class Clock;
class Platform;
}

// What one version of the simulation file holds.
struct SimulationImage {
    // The node count (the number after the first "=" of field 2), or why it cannot be read (62
    // for fewer than two fields, 6 for a count beyond the Integer range).
    int16_t count = 0;
    std::optional<Failure> countFailure;
    // The values from field 3 on, each read as a number and converted to a byte, or why the first
    // that cannot be failed.
    std::vector<int32_t> raw;
    std::optional<Failure> rawFailure;

    // What the text of a simulation file holds (fields as readSimulationFields splits them).
    static SimulationImage parse(std::string_view text);
};

class SimulationSource {
public:
    SimulationSource();
    // The image the file at path (Windows or native) holds now. A file that cannot be read fails
    // as readTextFile fails for it: 53 "File not found", 75 "Not a regular file: PATH", 14 "File
    // too large: PATH (over 64 KiB)", 75 "Path/File access error".
    std::shared_ptr<const SimulationImage> look(const std::string& path);

    // Test seam: the clock whose wall time ages the file's versions; nullptr: the system's.
    void setClock(const platform::Clock* clock) noexcept { file_.setClock(clock); }

private:
    const platform::Platform* platform_ = nullptr;  // the platform whose codec decoded image_
    platform::WatchedFile file_;
    std::shared_ptr<const SimulationImage> image_;
};

}  // namespace quv
