#pragma once
// The registry substitute: values of the machine-wide hive, read from the .reg text file that
// the platform settings name (registry editor export, REGEDIT4 or version 5.00), as importing
// it with the registry editor would leave them: in file order, [-key] removes a key with its
// subkeys and "name"=- a value; lines end in CR LF, LF or a lone CR; a line the editor would
// not import (a text value followed by more than blanks and a ';' comment) changes nothing.
#include <cstdint>
#include <string>

namespace quv {

inline constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);

// Reads ValueName under SubKey of Hive. Text values are stored as they are, 32-bit numbers
// (dword) as their decimal text; values of other types leave Value unchanged. Value is then cut
// at its first NUL and the result is true. False (Value unchanged) when the key or the value
// does not exist, or the registry file cannot be read. Key and value names ignore letter case.
bool ReadRegistryValue(int32_t Hive, const std::string& SubKey, const std::string& ValueName, std::string& Value);

// "InstallationDir" of "SOFTWARE\Jormwerk\Version"; the empty text when it cannot be read.
std::string GetInstallDir();

}  // namespace quv
