#pragma once
// The simulation file as the polls read it: its path located, its bytes kept per version of the
// file (platform/watchedfile.h) and what they parse into. A file younger than two seconds is read
// and compared at every look, so that no edit is missed. Where the kernel gives notices of the
// file's folder (platform/watchedfilenotices.h), a look at an aged file that nothing touched asks
// the file system nothing, and one at a touched file opens the path mapped before at once (one
// path lookup; mapped anew when nothing is there). Without notices a look costs one stat, the
// stat of locating the path, and an open only when the file changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/watchedfile.h"
#include "platform/watchedfilenotices.h"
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
    // kernelNotices false: a look never takes notices (as where the kernel offers none). The
    // notices are those the registry shares (WatchedFileNotices::shared()).
    explicit SimulationSource(bool kernelNotices = true);
    // The image the file at path (Windows or native) holds now. A file that cannot be read fails
    // as readTextFile fails for it: 53 "File not found", 75 "Not a regular file: PATH", 14 "File
    // too large: PATH (over 64 KiB)", 75 "Path/File access error".
    std::shared_ptr<const SimulationImage> look(const std::string& path);

    // Test seam: the clock whose wall time ages the file's versions; nullptr: the system's.
    void setClock(const platform::Clock* clock) noexcept { file_.setClock(clock); }

private:
    const platform::Platform* platform_ = nullptr;  // the platform whose codec decoded image_
    platform::WatchedFileNotices* notices_ = nullptr;  // the shared ones, where the kernel gives them
    platform::WatchedFile file_;
    std::string mappedFrom_;  // with notices: the path whose native form file_ watches
    std::shared_ptr<const SimulationImage> image_;
};

}  // namespace quv
