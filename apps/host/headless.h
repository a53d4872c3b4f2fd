#pragma once
// A display for a machine that has none: a virtual X server (Xvfb) served over VNC (x11vnc) on
// 127.0.0.1 only, so that the picture of a controller's safety circuit is never offered to the
// network. Nobody gets in without the password of an x11vnc password file (x11vnc -rfbauth;
// the password never appears on a command line or in a log; a file others may read is
// refused), and viewers only watch unless input is allowed: a viewer's keys would drive the
// operator program. Without a password file nothing is served.
//
// The X server itself is private: it listens on no TCP port and takes only clients that know
// its cookie (xcookie.h), which only this program and its x11vnc are given, so another local
// user can neither see the screen nor type into it past the VNC password and view-only mode.
// Both programs run as long as this object.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

#include "xcookie.h"

namespace quv::host {

struct VncOptions {
    std::filesystem::path passwordFile;  // x11vnc's password file format; empty: none
    bool acceptInput = false;            // --vnc-control: viewers' keys and pointer reach the program
};

class HeadlessDisplay {
public:
    // Starts both and points DISPLAY and XAUTHORITY at the virtual server; nullopt (why says
    // it) when a program is missing or does not come up, the password file is missing,
    // unreadable or readable by others, or no port is free.
    static std::optional<HeadlessDisplay> start(const VncOptions& options, std::string& why);

    HeadlessDisplay(HeadlessDisplay&& other) noexcept;
    HeadlessDisplay& operator=(HeadlessDisplay&&) = delete;
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    ~HeadlessDisplay();

    // Where x11vnc listens, as it reported itself and the kernel confirmed.
    const std::string& address() const noexcept { return address_; }
    int port() const noexcept { return port_; }

private:
    explicit HeadlessDisplay(XCookie cookie) : cookie_(std::move(cookie)) {}
    bool startServer(std::string& why);
    bool startVncOnFreePort(const VncOptions& options, std::string& why);

    XCookie cookie_;
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t vnc_ = -1;
    std::string address_ = "127.0.0.1";
    int port_ = 0;
};

// Whether something listens on TCP 127.0.0.1:port, as /proc/net/tcp lists it.
bool listensOnLoopback(int port);

// Why a VNC password file cannot be used (missing, unreadable, empty, or open to others, with
// the chmod that makes it private); empty when it can.
std::string passwordFileProblem(const std::filesystem::path& file);

}  // namespace quv::host
