#pragma once
// Whole-file reading shared by the substitutes that parse files themselves.
#include <filesystem>
#include <string>

namespace quv::platform::detail {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into bytes. Missing: the file or a folder on its way does not exist;
// Failed: anything else (a folder, no permission, an I/O error).
ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace quv::platform::detail
