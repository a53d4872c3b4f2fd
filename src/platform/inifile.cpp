#include "platform/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/fileio_p.h"
#include "platform/inifile_lines_p.h"
#include "platform/inifile_p.h"
#include "platform/platform.h"
#include "platform/profileedit.h"
#include "platform/textfile.h"
#include "platform/watchedfile.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace detail {

// The reader's view of a file: the value of each key of the first section of a name, the first
// key of a name in it, found by the two names folded (indexKey); values decoded and trimmed of
// blanks, enclosing quotes still on. Lookups cost one hash, not a walk through the sections.
struct Profile {
    NameIndex<std::string> values;
};

}  // namespace detail

namespace {

using detail::appendFolded;
using detail::forEachLine;
using detail::parseLine;
using detail::ParsedLine;
using detail::RawLine;

std::string folded(std::string_view name)
{
    std::string f;
    f.reserve(name.size());
    appendFolded(f, name);
    return f;
}

std::string_view withoutQuotes(std::string_view v)
{
    v = trimBlanks(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// The text up to its first NUL: names and defaults reach the profile functions as C strings.
std::string_view beforeNul(std::string_view text)
{
    // A loop of its own: names are short, and memchr costs more to call than to run.
    std::size_t n = 0;
    while (n < text.size() && text[n] != '\0') ++n;
    return text.substr(0, n);
}

using detail::Profile;

Profile parseProfile(std::string_view bytes, const Codec& codec)
{
    Profile profile;
    std::unordered_set<std::string> sections;
    std::string prefix;  // the folded section name and '\n' while its keys are taken
    bool taking = false;
    bool first = true;
    std::string key;
    forEachLine(bytes, [&](const RawLine& line) {
        const std::string_view text = first ? detail::withoutMark(line.text) : line.text;
        first = false;
        ParsedLine p = parseLine(text, codec);
        if (p.kind == ParsedLine::Section) {
            prefix = folded(p.name);
            taking = sections.insert(prefix).second;
            prefix.push_back('\n');
        } else if (p.kind == ParsedLine::Entry && taking) {
            key = prefix;
            appendFolded(key, p.name);
            if (!profile.values.find(key))
                profile.values.tryEmplace(key, std::string(trimBlanks(codec.toUtf8(text.substr(p.equals + 1)))));
        }
    });
    return profile;
}

// The value of section/key, nullptr when the section or the key is missing. Names trimmed.
const std::string* lookup(const Profile& profile, std::string_view section, std::string_view key)
{
    detail::IndexProbe probe;
    return profile.values.find(probe.of(section, key));
}

// A file is parsed once per version, not once per key: start-up reads dozens of values of one
// file. A version is what stat tells (see watchedfile.h), so an edit by hand or a replacement is
// seen at the next read. A version young enough that an edit could keep its stamps is checked
// against the bytes before it is trusted. Outside a batch that happens at every read; inside
// one (IniReadBatch) a file is checked at the batch's first read of it only, so that a
// configuration read just after an edit reads the file once.
constexpr std::size_t kCachedFiles = 8;

// The batch of the reads of this thread: 0 outside any.
thread_local uint64_t currentBatch = 0;
std::atomic<uint64_t> lastBatch{0};
// Counts the times the kept parses were forgotten (a write), so that a thread's memo of the
// parse it used last is not trusted past a write.
std::atomic<uint64_t> forgotten{0};

// The parse this thread used last, with what it was asked for, so that the reads of a batch
// after its first find it without the cache's lock; it also keeps that parse alive for the
// caller until the thread's next read.
struct LastProfile {
    uint64_t batch = 0;
    uint64_t forgotten = 0;
    std::string path;
    std::string codec;
    std::shared_ptr<const Profile> profile;
};
thread_local LastProfile lastProfile;

// A look at a file that a batch's caller took (IniReadBatch), for the batch's first read of it.
struct BatchLook {
    uint64_t batch = 0;
    std::string path;
    struct stat status {};
};
thread_local BatchLook batchLook;

// stat of file, or the look the caller of this batch took at it.
bool statOf(const fs::path& file, struct stat& st)
{
    BatchLook& look = batchLook;
    if (look.batch != 0 && look.batch == currentBatch && look.path == file.native()) {
        look.batch = 0;
        st = look.status;
        return true;
    }
    return ::stat(file.c_str(), &st) == 0;
}

struct CachedProfile {
    std::string path;
    std::string codec;
    FileVersion version;
    bool checkBytes = true;  // the version is young: compare the bytes before trusting it
    uint64_t checkedInBatch = 0;  // the batch whose first read checked the version
    std::string bytes;
    std::shared_ptr<const Profile> profile;
};

struct ProfileCache {
    std::mutex mutex;
    std::vector<CachedProfile> files;  // oldest first
};

ProfileCache& profileCache()
{
    static ProfileCache cache;
    return cache;
}

std::shared_ptr<const Profile> cachedProfileOf(const fs::path& file, const Codec& codec);

// The parsed file, nullptr when it cannot be read (missing, a folder, a FIFO, no permission,
// beyond the INI limit). Valid until this thread's next call.
const Profile* profileOf(const fs::path& file, const Codec& codec)
{
    LastProfile& last = lastProfile;
    const uint64_t generation = forgotten.load(std::memory_order_acquire);
    if (currentBatch != 0 && last.batch == currentBatch && last.forgotten == generation && last.profile &&
        last.path == file.native() && last.codec == codec.name())
        return last.profile.get();
    last.profile = cachedProfileOf(file, codec);
    last.batch = currentBatch;
    last.forgotten = generation;
    last.path = file.native();
    last.codec = codec.name();
    return last.profile.get();
}

std::shared_ptr<const Profile> cachedProfileOf(const fs::path& file, const Codec& codec)
{
    const auto versionOf = [](const struct stat& st) { return FileVersion::of(st); };
    ProfileCache& cache = profileCache();
    std::lock_guard lock(cache.mutex);
    auto it = std::find_if(cache.files.begin(), cache.files.end(),
                           [&](const CachedProfile& c) { return c.path == file.native() && c.codec == codec.name(); });
    // A file checked in this batch costs nothing more, a known version one stat. Unreadable
    // files stay uncached: open tells.
    if (it != cache.files.end() && currentBatch != 0 && it->checkedInBatch == currentBatch) return it->profile;
    struct stat st {};
    if (it != cache.files.end() && !it->checkBytes && statOf(file, st) && it->version == versionOf(st)) {
        it->checkedInBatch = currentBatch;
        return it->profile;
    }

    // The clock before the read, so that the age of the version read is never overstated.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::string bytes;
    const detail::ReadResult read = detail::readWholeFile(file, bytes, limits::kIni, &st);
    if (read != detail::ReadResult::Ok) {
        detail::noteRefusal(read, file, limits::kIni);
        return nullptr;
    }
    const FileVersion version = versionOf(st);
    if (it != cache.files.end() && it->bytes == bytes) {
        it->version = version;
        it->checkBytes = stampsMayRepeat(version, now);
        it->checkedInBatch = currentBatch;
        return it->profile;
    }
    auto profile = std::make_shared<const Profile>(parseProfile(bytes, codec));
    if (it == cache.files.end()) {
        if (cache.files.size() >= kCachedFiles) cache.files.erase(cache.files.begin());
        cache.files.push_back({file.native(), codec.name(), {}, true, 0, {}, nullptr});
        it = std::prev(cache.files.end());
    }
    it->version = version;
    it->checkBytes = stampsMayRepeat(version, now);
    it->checkedInBatch = currentBatch;
    it->bytes = std::move(bytes);
    it->profile = profile;
    return profile;
}

}  // namespace

namespace detail {

bool writableEntry(std::string_view section, std::string_view key, std::string_view value)
{
    // A loop of its own: find_first_of asks memchr for every character, and the texts are short.
    const auto hasBreak = [](std::string_view s) {
        for (const char c : s)
            if (c == '\r' || c == '\n') return true;
        return false;
    };
    if (section.empty() || key.empty()) return false;
    if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
    return key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

std::shared_ptr<const Profile> keptProfile(const fs::path& file, const Codec& codec, const struct stat& status)
{
    ProfileCache& cache = profileCache();
    std::lock_guard lock(cache.mutex);
    const auto it = std::find_if(cache.files.begin(), cache.files.end(),
                                 [&](const CachedProfile& c) { return c.path == file.native() && c.codec == codec.name(); });
    if (it == cache.files.end() || it->checkBytes || !(it->version == FileVersion::of(status))) return nullptr;
    return it->profile;
}

bool profileHas(const Profile& profile, std::string_view section, std::string_view key)
{
    return lookup(profile, section, key) != nullptr;
}

void forgetProfiles()
{
    ProfileCache& c = profileCache();
    std::lock_guard lock(c.mutex);
    c.files.clear();
    forgotten.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<std::string> profileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote)
{
    const std::string_view s = trimBlanks(section);
    const std::string_view k = trimBlanks(key);
    if (s.empty() || k.empty()) return std::nullopt;
    const Profile profile = parseProfile(fileBytes, codec);
    const std::string* v = lookup(profile, s, k);
    if (!v) return std::nullopt;
    return std::string(unquote ? withoutQuotes(*v) : std::string_view(*v));
}

}  // namespace detail

std::optional<std::string> iniTextValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote)
{
    return detail::profileValue(fileBytes, section, key, codec, unquote);
}

namespace detail {

// The text a read gives before the caller's buffer cuts it, valid until this thread's next read.
std::string_view profileText(std::string_view section, std::string_view key, std::string_view defaultValue,
                             const fs::path& file)
{
    // As for writing: the names and the default arrive as C strings, cut at their first NUL.
    const std::string_view s = trimBlanks(beforeNul(section));
    const std::string_view k = trimBlanks(beforeNul(key));
    if (!s.empty() && !k.empty()) {
        if (const Profile* profile = profileOf(file, current().codec()))
            if (const std::string* v = lookup(*profile, s, k)) return withoutQuotes(*v);
    }
    return beforeNul(defaultValue);
}

std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          const fs::path& file)
{
    return std::string(profileText(section, key, defaultValue, file));
}

}  // namespace detail

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t bufferSize, const fs::path& file)
{
    // The caller's buffer holds bufferSize characters including the terminating NUL.
    if (bufferSize == 0) return {};
    return utf8Left(detail::profileString(section, key, defaultValue, file), bufferSize - 1);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const fs::path& file)
{
    ProfileEdit edit(file);
    return edit.set(section, key, value) && edit.commit();
}

IniReadBatch::IniReadBatch() : outer_(currentBatch)
{
    if (outer_ == 0) currentBatch = ++lastBatch;
}

bool iniFileStatus(const fs::path& file, struct stat& status) { return statOf(file, status); }

IniReadBatch::IniReadBatch(const fs::path& file, const struct ::stat& status) : IniReadBatch()
{
    BatchLook& look = batchLook;
    look.batch = currentBatch;
    look.path = file.native();
    look.status = status;
}

IniReadBatch::~IniReadBatch()
{
    currentBatch = outer_;
    if (outer_ == 0) batchLook.batch = 0;
}

}  // namespace quv::platform

namespace quv {

namespace {

constexpr std::size_t kReadBuffer = 50;

// A path that cannot be mapped (another drive) is a file that does not exist: empty.
std::filesystem::path locatedOrNone(const std::string& File)
{
    try {
        return platform::current().locate(File);
    } catch (const Failure&) {
        return {};
    }
}

}  // namespace

bool ReadIniString(const std::string& File, const std::string& Section, const std::string& Key, std::string& Value)
{
    return ReadIniStringAt(locatedOrNone(File), Section, Key, Value);
}

bool ReadIniStringAt(const std::filesystem::path& NativeFile, const std::string& Section, const std::string& Key,
                     std::string& Value)
{
    std::string text(kMissingValue);
    if (!NativeFile.empty()) text = platform::GetPrivateProfileString(Section, Key, kMissingValue, kReadBuffer, NativeFile);
    Value = CutAtNul(trimBlanks(text));
    return Value != kMissingValue;
}

bool ReadIniString(const std::string& File, const std::string& Section, const std::string& Key, std::string& Value,
                   std::string& Whole)
{
    return ReadIniStringAt(locatedOrNone(File), Section, Key, Value, Whole);
}

bool ReadIniStringAt(const std::filesystem::path& NativeFile, const std::string& Section, const std::string& Key,
                     std::string& Value, std::string& Whole)
{
    std::string_view text = kMissingValue;
    if (!NativeFile.empty()) text = platform::detail::profileText(Section, Key, kMissingValue, NativeFile);
    const std::string_view whole = platform::beforeNul(trimBlanks(text));
    Whole.assign(whole);
    // The buffer's cut comes before the trimming, as in the read above; a text of fewer bytes
    // than the buffer has room for characters arrives whole.
    if (text.size() < kReadBuffer) Value.assign(whole);
    else Value = CutAtNul(trimBlanks(utf8Left(text, kReadBuffer - 1)));
    return Value != kMissingValue;
}

bool WriteIniString(const std::string& File, const std::string& Section, const std::string& Key, const std::string& Value)
{
    const platform::Platform& p = platform::current();
    try {
        return platform::WritePrivateProfileString(Section, Key, Value, p.mapPath(File));
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace quv
