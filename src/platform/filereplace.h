#pragma once
// Replacing a whole file so that a reader, or a crash, sees either the old or the new content,
// never a torn one: a temporary file in the same folder, flushed, renamed over the target (which
// keeps its mode), then the folder flushed so that the rename itself is durable.
//
// The temporary file is named "." + the target's name + ".tmp" + up to six digits, made anew
// (O_EXCL | O_NOFOLLOW: a name someone put there first, a symbolic link above all, is left alone
// and another number tried) and held under an exclusive lock (flock) while it exists. A process killed between creating it and the
// rename leaves it behind; the next replacement of the same target (or a caller at start-up)
// removes such leftovers: only names of that pattern beside the target, and only those no live
// writer holds locked. A writer of another process caught in the instant between creating its
// file and locking it can lose the file to a cleaner: its rename then fails and its write
// reports failure, the target unchanged.
#include <filesystem>
#include <functional>
#include <string_view>

struct stat;

namespace quv::platform {

// False when the file cannot be written (nothing is changed then).
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same for a writer that goes on appending to the new file: the new file is handed back open
// for appending (the caller closes it), -1 when nothing was replaced. A name in target's place is
// replaced, never followed: the new file takes the mode and owner of original (what the caller
// found in target's place, from fstat of what it read), or the default ones when it is null.
int replaceFileKeepingOpen(const std::filesystem::path& target, std::string_view bytes, const struct ::stat* original);
// Writes all of bytes to fd (the file replaceFileKeepingOpen handed back), again after a signal
// or a short write. False when a write fails.
bool writeAllTo(int fd, std::string_view bytes);

// Removes the temporary files that replacements of target left behind. Never fails.
void removeLeftoverTemps(const std::filesystem::path& target) noexcept;

// Test seam: called after the temporary file is written and flushed, before the rename. A
// throwing hook stands for a crash at that moment.
void setBeforeRenameHook(std::function<void(const std::filesystem::path& temp)> hook);

}  // namespace quv::platform
