#pragma once
// A display for a machine that has none: a virtual X server (Xvfb) served over VNC on the
// loopback interface only (x11vnc -localhost), so that the picture of a controller's safety
// circuit is never offered to the network without a password. Both run as long as this object.
#include <optional>
#include <string>
#include <sys/types.h>

namespace quv::host {

class HeadlessDisplay {
public:
    // Starts both and points DISPLAY at the virtual server; nullopt (why says it) when either
    // program is missing or does not come up.
    static std::optional<HeadlessDisplay> start(std::string& why);

    HeadlessDisplay(HeadlessDisplay&& other) noexcept;
    HeadlessDisplay& operator=(HeadlessDisplay&&) = delete;
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    ~HeadlessDisplay();

    int port() const noexcept { return port_; }

private:
    HeadlessDisplay() = default;
    pid_t xvfb_ = -1;
    pid_t vnc_ = -1;
    int port_ = 0;
};

}  // namespace quv::host
