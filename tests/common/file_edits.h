#pragma once
// Edits of a file that readers keeping its content must see at their next read: in place with
// the same size at once (so within the same second and, on a coarse clock, the same tick), the
// same with the modification time put back, with another size, and a replacement by a rename.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quv::test {

struct FileEdit {
    const char* name;
    bool keepsSize;  // the edit needs bytes of the file's size (written in place)
    // Gives file the content bytes.
    std::function<void(const std::filesystem::path& file, const std::string& bytes)> apply;
};

inline std::vector<FileEdit> fileEdits()
{
    const auto inPlace = [](const std::filesystem::path& file, const std::string& bytes) {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    return {
        {"same size, in place, at once", true, inPlace},
        {"same size, modification time put back", true,
         [inPlace](const std::filesystem::path& file, const std::string& bytes) {
             struct stat st {};
             ::stat(file.c_str(), &st);
             inPlace(file, bytes);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         }},
        {"other size, truncated and rewritten", false,
         [](const std::filesystem::path& file, const std::string& bytes) {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"replaced by a rename", false,
         [](const std::filesystem::path& file, const std::string& bytes) {
             const auto temp = file.parent_path() / ".replacement";
             std::ofstream(temp, std::ios::binary | std::ios::trunc) << bytes;
             std::filesystem::rename(temp, file);
         }},
    };
}

}  // namespace quv::test
