#pragma once
// Replacing a whole file so that a reader, or a crash, sees either the old or the new content,
// never a torn one: a temporary file in the same folder, flushed, renamed over the target (which
// keeps its mode).
#include <filesystem>
#include <string_view>

namespace quv::platform {

// False when the file cannot be written (nothing is changed then).
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quv::platform
