#pragma once
// Opening a shared object with every symbol bound at once, as the driver loader and the host's
// modules do.
#include <filesystem>
#include <string>

namespace quv::platform {

// dlopen(path, RTLD_NOW | RTLD_LOCAL). A file that cannot be loaded throws Failure 48 (its
// standard description, then what, then the file and the loader's reason).
void* openSharedLibrary(const std::filesystem::path& path, const std::string& what = {});

}  // namespace quv::platform
