#pragma once
// A fresh folder below $TMPDIR (or /tmp) for one test, removed with everything in it at the end,
// also when a test made parts of it read-only.
#include <filesystem>
#include <string_view>

namespace quv::test {

class TempFolder {
public:
    // prefix names the folder ("quvdiag-test-XXXXXX") so that a leftover can be traced.
    explicit TempFolder(std::string_view prefix = "quvdiag-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // Writes bytes as they are to a path relative to the folder (or an absolute one), creating
    // the folders above it; returns the file's path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace quv::test
