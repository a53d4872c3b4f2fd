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

// A write, its names and value kept in the edit's one buffer of texts: a save makes some fifty
// writes, and a string of their own each would cost more than applying them.
struct Write {
    enum When { Always, IfMissing, InNewFile };
    std::size_t at = 0;  // section, key and value follow one another from here
    std::size_t sectionSize = 0;
    std::size_t keySize = 0;
    std::size_t valueSize = 0;
    When when = Always;
    std::vector<std::string> alsoIn;  // IfMissing: further sections to look in
};

// Any one write bit is enough, whoever runs the program: mode 0444 is refused even for root, whom
// the system itself would let write.
bool writable(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// The folder of an absolute path, without taking the path apart into its components.
std::string folderOf(const fs::path& file)
{
    const std::string& p = file.native();
    const auto slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

}  // namespace

struct [[gnu::visibility("hidden")]] ProfileEdit::Private {
    ProfileEdit* owner = nullptr;
    fs::path file;
    std::vector<Write> writes;
    std::string texts;  // the writes' names and values
    bool mayCreate = true;
    std::function<bool(ProfileEdit&)> newFile;
    Problem problem = Problem::None;
    bool created = false;
    bool leftInPlace = false;
    struct stat seen {};  // the file as the last commit that left it in place found it

    bool take(std::string_view section, std::string_view key, std::string_view value, Write::When when,
              const std::vector<std::string>& alsoIn = {})
    {
        // The operating system saw C strings: everything from a NUL on never arrived.
        const auto beforeNul = [](std::string_view t) {
            std::size_t n = 0;
            while (n < t.size() && t[n] != '\0') ++n;
            return t.substr(0, n);
        };
        section = trimBlanks(beforeNul(section));
        key = trimBlanks(beforeNul(key));
        value = beforeNul(value);
        if (!detail::writableEntry(section, key, value)) return false;
        Write w{texts.size(), section.size(), key.size(), value.size(), when, {}};
        texts.append(section).append(key).append(value);
        for (const std::string& s : alsoIn) w.alsoIn.emplace_back(trimBlanks(beforeNul(s)));
        writes.push_back(std::move(w));
        return true;
    }

    std::string_view sectionOf(const Write& w) const { return std::string_view(texts).substr(w.at, w.sectionSize); }
    std::string_view keyOf(const Write& w) const
    {
        return std::string_view(texts).substr(w.at + w.sectionSize, w.keySize);
    }
    std::string_view valueOf(const Write& w) const
    {
        return std::string_view(texts).substr(w.at + w.sectionSize + w.keySize, w.valueSize);
    }

    bool fail(Problem p)
    {
        problem = p;
        return false;
    }
    // Writes that only add keys the file has change nothing. The reader's parse of this very
    // version of the file (st: what stat tells of it now) tells that without reading the file,
    // as it answers reads; false where it cannot tell.
    bool keptParseFindsEveryKey(const fs::path& target, const struct stat& st) const
    {
        if (!std::all_of(writes.begin(), writes.end(), [](const Write& w) { return w.when != Write::Always; }))
            return false;
        try {
            const auto kept = detail::keptProfile(target, current().codec(), st);
            if (!kept) return false;
            return std::all_of(writes.begin(), writes.end(), [&](const Write& w) {
                if (w.when == Write::InNewFile) return true;
                const auto in = [&](std::string_view section) { return detail::profileHas(*kept, section, keyOf(w)); };
                return in(sectionOf(w)) || std::any_of(w.alsoIn.begin(), w.alsoIn.end(), in);
            });
        } catch (const std::exception&) {
            return false;  // decided on the file itself
        }
    }

    bool keptInPlace(const struct stat& st)
    {
        leftInPlace = true;
        seen = st;
        return true;
    }

    bool commit();
};

ProfileEdit::ProfileEdit(fs::path file) : d(std::make_unique<Private>())
{
    d->owner = this;
    d->file = std::move(file);
}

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

void ProfileEdit::setNewFile(std::function<bool(ProfileEdit&)> decide) { d->newFile = std::move(decide); }

ProfileEdit::Problem ProfileEdit::problem() const noexcept { return d->problem; }

bool ProfileEdit::created() const noexcept { return d->created; }

bool ProfileEdit::leftInPlace(struct stat& status) const noexcept
{
    if (d->leftInPlace) status = d->seen;
    return d->leftInPlace;
}

bool ProfileEdit::commit()
{
    d->problem = Problem::None;
    d->created = false;
    d->leftInPlace = false;
    return d->commit();
}

bool ProfileEdit::Private::commit()
{
    if (file.empty()) return fail(Problem::NoPath);
    // Writing through a symbolic link must replace the file it points to, not the link. What
    // lstat tells of anything else is what stat would.
    struct stat fileStat {};
    bool exists = ::lstat(file.c_str(), &fileStat) == 0;
    int statError = errno;
    const bool link = exists && S_ISLNK(fileStat.st_mode);
    std::error_code ec;
    const fs::path target = link ? fs::canonical(file, ec) : file.is_absolute() ? file : fs::absolute(file, ec);
    if (ec) return fail(Problem::NoFolder);
    if (link) {
        exists = ::stat(target.c_str(), &fileStat) == 0;
        statError = errno;
    }
    if (!exists && statError != ENOENT) return fail(statError == ENOTDIR ? Problem::NoFolder : Problem::Unreadable);
    if (exists && !S_ISREG(fileStat.st_mode)) return fail(Problem::NotAFile);
    if (exists && !writable(fileStat)) return fail(Problem::ReadOnly);
    struct stat folderStat {};
    if (::stat(folderOf(target).c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return fail(Problem::NoFolder);
    if (!writable(folderStat)) return fail(Problem::FolderReadOnly);
    if (!exists && !(newFile ? newFile(*owner) : mayCreate)) return fail(Problem::Missing);

    if (exists && keptParseFindsEveryKey(target, fileStat)) return keptInPlace(fileStat);

    std::string old;
    if (exists && detail::readWholeFile(target, old, limits::kIni) != detail::ReadResult::Ok)
        return fail(Problem::Unreadable);
    bool written = false;
    try {
        const Codec& codec = current().codec();
        // The file is split once; the writes go into its index one after the other.
        detail::ProfileText text(old, codec);
        for (const Write& w : writes) {
            if (w.when == Write::InNewFile && exists) continue;
            if (w.when == Write::IfMissing) {
                const auto there = [&](std::string_view section) { return text.has(section, keyOf(w)); };
                if (there(sectionOf(w)) || std::any_of(w.alsoIn.begin(), w.alsoIn.end(), there)) continue;
            }
            text.set(sectionOf(w), keyOf(w), valueOf(w));
        }
        if (!text.edited() && exists) return keptInPlace(fileStat);
        const std::string bytes = text.text();
        // Nothing to change: the file stays as it is, inode and stamps included.
        if (bytes == old && exists) return keptInPlace(fileStat);
        if (bytes == old && writes.empty()) return true;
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
