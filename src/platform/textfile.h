#pragma once
// Whole text files of the installation, in the platform codec.
#include <string>

namespace quv::platform {

// Reads the file at path (Windows or native, see Platform::mapPath) and returns it as UTF-8.
// A missing file fails with 53 "File not found"; other read failures with 75.
std::string readTextFile(const std::string& path);

}  // namespace quv::platform
