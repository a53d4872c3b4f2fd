#pragma once
// Whole-file reading shared by the substitutes that parse files themselves, and the one write
// loop of the substitutes that write files.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

struct stat;

// The inside of the platform layer: not part of the shared libraries' interface.
#pragma GCC visibility push(hidden)
namespace quv::platform::detail {

enum class ReadResult { Ok, Missing, Failed, NotRegular, TooLarge };

// Reads the whole file into bytes, never waiting for a writer and never holding more than limit
// bytes: the file is opened without blocking (a FIFO or a device in its place must not stall
// the display), then it must be a regular file of at most limit bytes, also while it is read
// (a file that grows past the limit is refused). Missing: the file or a folder on its way does
// not exist; NotRegular: a folder, FIFO, socket or device; TooLarge: over limit; Failed:
// anything else (no permission, an I/O error). bytes changes only on Ok.
// status, when given, receives what fstat told of the file read (valid on Ok).
ReadResult readWholeFile(const std::filesystem::path& file, std::string& bytes, std::size_t limit,
                         struct ::stat* status = nullptr);

// The two halves of readWholeFile, for a reader that looks at what it opened before it reads:
// opens file for reading without waiting on it (-1 and why on failure; given link, a link in the
// file's place is not followed: -1 with *link true), and reads the open file fd, whose fstat is
// st, by the rules above.
int openForReading(const std::filesystem::path& file, ReadResult& why, bool* link = nullptr);
ReadResult readOpenFile(int fd, const struct ::stat& st, std::string& bytes, std::size_t limit);

// What readWholeFile would find at file, without reading it: Ok for a regular file (of any
// size), else as readWholeFile tells. For files handed to others to read (the driver library
// to the dynamic loader), which would wait on a FIFO for ever.
ReadResult probeRegularFile(const std::filesystem::path& file);

// Notes a refused file (NotRegular, TooLarge) for readFileOrNote's handler; other results are
// no news and pass silently.
void noteRefusal(ReadResult result, const std::filesystem::path& file, std::size_t limit);

// Throws the failure of a read that was not Ok (see readFileBytes); with standardTexts the
// missing file and the failed read keep the standard descriptions, which logs show.
[[noreturn]] void refuse(ReadResult result, const std::filesystem::path& file, std::size_t limit, bool standardTexts);

// Writes all of bytes to fd, writing again after a signal interrupted a write and after a
// short write. False when a write fails (errno tells why) or writes nothing.
bool writeAll(int fd, std::string_view bytes);

}  // namespace quv::platform::detail
#pragma GCC visibility pop
