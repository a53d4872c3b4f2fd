#pragma once
// The key to a private X server: one MIT-MAGIC-COOKIE-1 of 16 random bytes in an X authority
// file of its own, in a folder only this user may enter (0700, the file 0600). The server is
// started with it (-auth FILE) and accepts no client that does not present the cookie: only
// processes that may read the file (this user's, the server's own clients we start) get in.
// The folder goes with the object.
#include <filesystem>
#include <optional>
#include <string>

namespace quv::host {

class XCookie {
public:
    // A new cookie and its file; nullopt (why says it) when the folder or the file cannot be
    // made or no random bytes are to be had.
    static std::optional<XCookie> create(std::string& why);

    XCookie(XCookie&& other) noexcept;
    XCookie& operator=(XCookie&&) = delete;
    XCookie(const XCookie&) = delete;
    ~XCookie();

    // The X authority file: for the server's -auth and for XAUTHORITY of its clients.
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    XCookie() = default;
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

}  // namespace quv::host
