#include "platform/profileedit.h"

#include "platform/textfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/filereplace.h"
#include "platform/fileio_p.h"
#include "platform/inifile_p.h"
#include "platform/platform.h"
#include "support/text.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

struct Write {
    enum When { Always, IfMissing, InNewFile };
    std::string section;
    std::string key;
    std::string value;
    When when = Always;
    std::vector<std::string> alsoIn;  // IfMissing: further sections to look in
};

bool writable(const struct stat& st) { return (st.st_mode & 0222) != 0; }

}  // namespace

struct [[gnu::visibility("hidden")]] ProfileEdit::Private {
    fs::path file;
    std::vector<Write> writes;
    bool mayCreate = true;
    Problem problem = Problem::None;
    bool created = false;

    bool take(std::string_view section, std::string_view key, std::string_view value, Write::When when,
              const std::vector<std::string>& alsoIn = {})
    {
        // The operating system saw C strings: everything from a NUL on never arrived.
        Write w{std::string(trimBlanks(CutAtNul(section))), std::string(trimBlanks(CutAtNul(key))), CutAtNul(value),
                when, {}};
        for (const std::string& s : alsoIn) w.alsoIn.emplace_back(trimBlanks(CutAtNul(s)));
        if (!detail::writableEntry(w.section, w.key, w.value)) return false;
        writes.push_back(std::move(w));
        return true;
    }

    bool fail(Problem p)
    {
        problem = p;
        return false;
    }

    bool commit();
};

ProfileEdit::ProfileEdit(fs::path file) : d(std::make_unique<Private>()) { d->file = std::move(file); }

ProfileEdit::~ProfileEdit() = default;

bool ProfileEdit::set(std::string_view section, std::string_view key, std::string_view value)
{
    return d->take(section, key, value, Write::Always);
}

bool ProfileEdit::add(std::string_view section, std::string_view key, std::string_view value,
                      const std::vector<std::string>& alsoIn)
{
    return d->take(section, key, value, Write::IfMissing, alsoIn);
}

bool ProfileEdit::setInNewFile(std::string_view section, std::string_view key, std::string_view value)
{
    return d->take(section, key, value, Write::InNewFile);
}

void ProfileEdit::setMayCreate(bool may) noexcept { d->mayCreate = may; }

ProfileEdit::Problem ProfileEdit::problem() const noexcept { return d->problem; }

bool ProfileEdit::created() const noexcept { return d->created; }

bool ProfileEdit::commit()
{
    d->problem = Problem::None;
    d->created = false;
    return d->commit();
}

bool ProfileEdit::Private::commit()
{
    if (file.empty()) return fail(Problem::NoPath);
    // Writing through a symbolic link must replace the file it points to, not the link.
    std::error_code linkError;
    const bool link = fs::is_symlink(file, linkError);
    std::error_code ec;
    const fs::path target = link ? fs::canonical(file, ec) : fs::absolute(file, ec);
    if (ec) return fail(Problem::NoFolder);

    struct stat fileStat {};
    const bool exists = ::stat(target.c_str(), &fileStat) == 0;
    if (!exists && errno != ENOENT) return fail(errno == ENOTDIR ? Problem::NoFolder : Problem::Unreadable);
    if (exists && !S_ISREG(fileStat.st_mode)) return fail(Problem::NotAFile);
    if (exists && !writable(fileStat)) return fail(Problem::ReadOnly);
    struct stat folderStat {};
    if (::stat(target.parent_path().c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return fail(Problem::NoFolder);
    if (!writable(folderStat)) return fail(Problem::FolderReadOnly);
    if (!exists && !mayCreate) return fail(Problem::Missing);

    std::string old;
    if (exists && detail::readWholeFile(target, old, limits::kIni) != detail::ReadResult::Ok)
        return fail(Problem::Unreadable);
    bool written = false;
    try {
        const Codec& codec = current().codec();
        std::string bytes = old;
        for (const Write& w : writes) {
            if (w.when == Write::InNewFile && exists) continue;
            if (w.when == Write::IfMissing) {
                const auto there = [&](const std::string& section) { return detail::hasEntry(bytes, section, w.key, codec); };
                if (there(w.section) || std::any_of(w.alsoIn.begin(), w.alsoIn.end(), there)) continue;
            }
            bytes = detail::withEntry(bytes, w.section, w.key, w.value, codec);
        }
        // Nothing to change: the file stays as it is, inode and stamps included.
        if (bytes == old && (exists || writes.empty())) return true;
        written = replaceFileAtomically(target, bytes);
    } catch (const std::exception&) {
        written = false;
    }
    // The file's version changes with the rename anyway; forgetting is cheaper than proving it.
    detail::forgetProfiles();
    if (!written) return fail(Problem::NotReplaced);
    created = !exists;
    return true;
}

}  // namespace quv::platform
