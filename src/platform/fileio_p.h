#pragma once
// Whole-file reading shared by the substitutes that parse files themselves, and the one write
// loop of the substitutes that write files.
#include <filesystem>
#include <string>
#include <string_view>

namespace quv::platform::detail {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into bytes. Missing: the file or a folder on its way does not exist;
// Failed: anything else (a folder, no permission, an I/O error).
ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes);

// Writes all of bytes to fd, writing again after a signal interrupted a write and after a
// short write. False when a write fails (errno tells why) or writes nothing.
bool writeAll(int fd, std::string_view bytes);

}  // namespace quv::platform::detail
