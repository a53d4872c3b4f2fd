#pragma once
// A simulated cell publishing as a process of its own: a copy of examples/cell with an [MQTT]
// section, and quvdiag-cli publish --sim on it (with more options where asked), spawned
// (posix_spawn, safe beside running threads) and ended by the test.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quv::test {

// Copies examples/cell to folder/cell, points its catalogues at the source tree and makes it
// publish as cell to 127.0.0.1:port. image: the simulation file's text; empty keeps the example's.
std::filesystem::path simulatedCell(const std::filesystem::path& folder, const std::string& cell, int port,
                                    const std::string& image = {});

class CellProcess {
public:
    // options: more options of publish (--sparkplug).
    explicit CellProcess(std::filesystem::path settingsFile, const std::vector<std::string>& options = {});
    ~CellProcess();  // SIGTERM (the publisher says goodbye), then SIGKILL if it does not end
    CellProcess(const CellProcess&) = delete;
    CellProcess& operator=(const CellProcess&) = delete;

    bool running() const noexcept { return pid_ > 0; }
    // Ends the process at once, as a crash would: no goodbye, only the broker's last will.
    void kill9();

private:
    pid_t pid_ = -1;
};

}  // namespace quv::test
