/*
 * Creates a uniquely named folder, fills it with files on request and deletes it with its content.
 * Creating and writing throw on failure, while the removal runs in the destructor and drops
 * filesystem errors into ignored error codes.
 */
#include "common/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quv::test {
namespace fs = std::filesystem;

namespace {

fs::path makeTempFolder(std::string_view prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    // mkdtemp replaces the six X in the buffer itself, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return pattern;
}

// Tests chmod files and folders read-only; give the owner back write access so that the
// folder can be removed also when the tests do not run as root.
void makeRemovable(const fs::path& root)
{
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code ignored;
        // A folder gets its permissions while the iterator stands on it, before increment descends
        // into it; links are skipped because permissions would follow them to their target.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

}  // namespace

TempFolder::TempFolder(std::string_view prefix) : path_(makeTempFolder(prefix)) {}

TempFolder::~TempFolder()
{
    makeRemovable(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempFolder::write(const fs::path& name, std::string_view bytes) const
{
    const fs::path file = path_ / name;
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a late write error still shows in the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace quv::test
