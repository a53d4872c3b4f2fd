#pragma once
// The [MQTT] section of the platform settings file: where a cell publishes its state.
//
//   [MQTT]
//   Host=127.0.0.1           ; the broker
//   Port=1883                ; 1 to 65535
//   Cell=cell1               ; the topic level of this cell: quvdiag/CELL/...; no '/', '+', '#'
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

// Whether text can be one topic level of a cell: not empty, no '/', '+', '#' or NUL.
bool validCell(const std::string& text);

}  // namespace quv::mqtt
