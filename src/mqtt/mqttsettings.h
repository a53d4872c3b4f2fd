#pragma once
// The [MQTT] section of the platform settings file: where a cell publishes its state.
//
//   [MQTT]
//   Host=127.0.0.1           ; the broker
//   Port=1883                ; 1 to 65535
//   Cell=cell1               ; the topic level of this cell: quvdiag/CELL/...; no '/', '+', '#';
//                            ; at most 64 bytes
//   ClientId=                ; empty: quvdiag-CELL
//   CAFile=                  ; CA certificate (PEM): TLS on; empty: plain TCP
//   CertFile=                ; client certificate and key (PEM), both or neither
//   KeyFile=
//   User=                    ; empty: no login
//   PasswordFile=            ; the password is this file's first line; it is never logged
//
// Relative paths are relative to the settings file's folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace quv::mqtt {

struct MqttSettings {
    std::string host = "127.0.0.1";
    int port = 1883;
    std::string cell = "cell";
    std::string clientId;  // resolved, never empty
    std::filesystem::path caFile, certFile, keyFile;  // absolute, empty when none
    std::string user;
    std::string password;  // read from PasswordFile
};

// Reads [MQTT] of the settings file (a missing file or section gives the defaults). A value it
// cannot take (a port that is no number in range, a cell that is no single topic level, a
// certificate without its key, a password file that cannot be read) fails with 380 naming key
// and file; the password itself never appears in a failure.
MqttSettings loadMqttSettings(const std::filesystem::path& settingsFile);

// The longest cell name, in bytes: a cell is a short name in a plant's list, and a watcher keeps
// every name it hears.
inline constexpr std::size_t kCellNameLimit = 64;

// Whether text can be one topic level of a cell: not empty, at most kCellNameLimit bytes, no
// '/', '+', '#' or NUL.
bool validCell(std::string_view text);
// Why text is no cell name (empty when it is one), for a refusal: "the cell name has 70 bytes,
// more than 64", "the cell name holds '/', '+' or '#'", ...
std::string whyNoCell(std::string_view text);
// Text as a message shows it: cut after limit bytes (at a character's start) with "..." and its
// length, so that a name refused for its length does not fill a log line.
std::string shownCut(std::string_view text, std::size_t limit);
inline std::string shownCell(std::string_view text) { return shownCut(text, kCellNameLimit); }

}  // namespace quv::mqtt
