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
#include <vector>

#include "platform/fileio_p.h"
#include "platform/inifile_p.h"
#include "platform/platform.h"
#include "platform/profileedit.h"
#include "platform/textfile.h"
#include "platform/watchedfile.h"
#include "support/failure.h"
#include "support/text.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

// One line of the file as it stands: its text without the line break, and the break itself
// ("\r\n", "\n", "\r" or, on the last line, nothing). A lone CR ends a line as the Windows
// profile functions take it: files saved by old editors end their lines so.
struct RawLine {
    std::string_view text;
    std::string_view eol;
};

std::vector<RawLine> splitLines(std::string_view bytes)
{
    std::vector<RawLine> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto brk = bytes.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            lines.push_back({bytes.substr(pos), {}});
            break;
        }
        const std::size_t next = (bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n') ? brk + 2 : brk + 1;
        lines.push_back({bytes.substr(pos, brk - pos), bytes.substr(brk, next - brk)});
        pos = next;
    }
    return lines;
}

// The line break new lines get: the file's first one, "\n" for a file without any.
std::string_view lineBreakOf(std::string_view bytes)
{
    const auto brk = bytes.find_first_of("\r\n");
    if (brk == std::string_view::npos || bytes[brk] == '\n') return "\n";
    return (brk + 1 < bytes.size() && bytes[brk + 1] == '\n') ? std::string_view("\r\n") : std::string_view("\r");
}

// What a line means to the reader. The codecs are all ASCII-compatible, so brackets, '=' and
// ';' are found in the bytes and only names and values need decoding.
struct ParsedLine {
    enum Kind { Blank, Ignored, Section, Entry } kind = Ignored;
    std::string name;          // section or key name, trimmed
    std::size_t equals = 0;    // Entry: offset of '=' in the raw text
};

ParsedLine parseLine(std::string_view raw, const Codec& codec)
{
    ParsedLine p;
    const std::string_view t = trimBlanks(raw);
    if (t.empty()) {
        p.kind = ParsedLine::Blank;
    } else if (t.front() == ';') {
        p.kind = ParsedLine::Ignored;
    } else if (t.front() == '[') {
        // The name runs to the last ']' of the line; a header without one is no header.
        const auto close = t.rfind(']');
        if (close != std::string_view::npos) {
            p.kind = ParsedLine::Section;
            p.name = codec.toUtf8(trimBlanks(t.substr(1, close - 1)));
        }
    } else if (const auto eq = raw.find('='); eq != std::string_view::npos) {
        p.kind = ParsedLine::Entry;
        p.name = codec.toUtf8(trimBlanks(raw.substr(0, eq)));
        p.equals = eq;
    }
    return p;
}

std::string withoutQuotes(std::string_view v)
{
    v = trimBlanks(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Where section and key stand in the file.
struct Location {
    std::optional<std::size_t> section;  // line of the header
    std::size_t sectionEnd = 0;           // first line after the section
    std::optional<std::size_t> entry;     // line of the key
};

Location locate(const std::vector<RawLine>& lines, std::string_view section, std::string_view key, const Codec& codec)
{
    Location loc;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Editors may start a UTF-8 file with a byte order mark; it must not hide the first
        // header. Entries on that line precede every section, so no offset into it is needed.
        std::string_view text = lines[i].text;
        if (i == 0 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        const ParsedLine p = parseLine(text, codec);
        if (p.kind == ParsedLine::Section) {
            if (loc.section) break;
            if (equalsIgnoreCase(p.name, section)) loc.section = i;
        } else if (loc.section && !loc.entry && p.kind == ParsedLine::Entry && equalsIgnoreCase(p.name, key)) {
            loc.entry = i;
        }
        if (loc.section) loc.sectionEnd = i + 1;
    }
    return loc;
}

// The reader's view of a file: its sections in order, each with its entries in order, names
// trimmed, values decoded but not yet trimmed. Lookups take the first section of a name and the
// first key of a name in it, as locate does for the writer.
struct ProfileEntry {
    std::string name;
    std::string value;
};
struct ProfileSection {
    std::string name;
    std::vector<ProfileEntry> entries;
};
using Profile = std::vector<ProfileSection>;

Profile parseProfile(std::string_view bytes, const Codec& codec)
{
    Profile profile;
    const auto lines = splitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i].text;
        if (i == 0 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        ParsedLine p = parseLine(text, codec);
        if (p.kind == ParsedLine::Section) profile.push_back({std::move(p.name), {}});
        else if (p.kind == ParsedLine::Entry && !profile.empty())
            profile.back().entries.push_back({std::move(p.name), codec.toUtf8(text.substr(p.equals + 1))});
    }
    return profile;
}

std::optional<std::string> lookup(const Profile& profile, std::string_view section, std::string_view key, bool unquote)
{
    const auto s = std::find_if(profile.begin(), profile.end(),
                                [&](const ProfileSection& p) { return equalsIgnoreCase(p.name, section); });
    if (s == profile.end()) return std::nullopt;
    const auto e = std::find_if(s->entries.begin(), s->entries.end(),
                                [&](const ProfileEntry& p) { return equalsIgnoreCase(p.name, key); });
    if (e == s->entries.end()) return std::nullopt;
    return unquote ? withoutQuotes(e->value) : std::string(trimBlanks(e->value));
}

// A file is parsed once per version, not once per key: start-up reads some 200 values of one
// file. A version is what stat tells (see watchedfile.h), so an edit by hand or a replacement is
// seen at the next read. A version young enough that an edit could keep its stamps is checked
// against the bytes before it is trusted. Outside a batch that happens at every read; inside
// one (IniReadBatch) a file is checked at the batch's first read of it only, so that a
// configuration read just after an edit reads the file once.
constexpr std::size_t kCachedFiles = 8;

// The batch of the reads of this thread: 0 outside any.
thread_local uint64_t currentBatch = 0;
std::atomic<uint64_t> lastBatch{0};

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

// The parsed file, nullptr when it cannot be read (missing, a folder, a FIFO, no permission,
// beyond the INI limit).
std::shared_ptr<const Profile> profileOf(const fs::path& file, const Codec& codec)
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
    if (it != cache.files.end() && !it->checkBytes && ::stat(file.c_str(), &st) == 0 && it->version == versionOf(st)) {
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
    const auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (section.empty() || key.empty()) return false;
    if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
    return key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

std::string withEntry(std::string_view old, const std::string& section, const std::string& key, const std::string& value,
                      const Codec& codec)
{
    const auto lines = splitLines(old);
    const std::string_view eol = lineBreakOf(old);
    const std::string entry = codec.fromUtf8(key) + "=" + codec.fromUtf8(value);
    const Location loc = locate(lines, section, key, codec);

    std::string out;
    out.reserve(old.size() + entry.size() + section.size() + 8);
    if (!loc.section) {
        out.append(old);
        if (!old.empty() && old.back() != '\n' && old.back() != '\r') out.append(eol);
        out.append("[").append(codec.fromUtf8(section)).append("]").append(eol);
        out.append(entry).append(eol);
        return out;
    }

    // A new key goes after the last non-blank line of its section (the header at the least).
    std::size_t insertAfter = *loc.section;
    if (!loc.entry)
        for (std::size_t i = *loc.section; i < loc.sectionEnd; ++i)
            if (!trimBlanks(lines[i].text).empty()) insertAfter = i;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (loc.entry && i == *loc.entry) {
            const std::size_t eq = parseLine(lines[i].text, codec).equals;
            out.append(lines[i].text.substr(0, eq + 1)).append(codec.fromUtf8(value)).append(lines[i].eol);
            continue;
        }
        out.append(lines[i].text).append(lines[i].eol);
        if (!loc.entry && i == insertAfter) {
            if (lines[i].eol.empty()) out.append(eol);
            out.append(entry).append(eol);
        }
    }
    return out;
}

bool hasEntry(std::string_view fileBytes, std::string_view section, std::string_view key, const Codec& codec)
{
    return locate(splitLines(fileBytes), section, key, codec).entry.has_value();
}

void forgetProfiles()
{
    ProfileCache& c = profileCache();
    std::lock_guard lock(c.mutex);
    c.files.clear();
}

std::optional<std::string> profileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote)
{
    const std::string_view s = trimBlanks(section);
    const std::string_view k = trimBlanks(key);
    if (s.empty() || k.empty()) return std::nullopt;
    return lookup(parseProfile(fileBytes, codec), s, k, unquote);
}

}  // namespace detail

std::optional<std::string> iniTextValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote)
{
    return detail::profileValue(fileBytes, section, key, codec, unquote);
}

namespace detail {

// The text a read gives before the caller's buffer cuts it.
std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          const fs::path& file)
{
    // As for writing: the names and the default arrive as C strings, cut at their first NUL.
    std::string result = CutAtNul(defaultValue);
    const std::string s(trimBlanks(CutAtNul(section)));
    const std::string k(trimBlanks(CutAtNul(key)));
    if (!s.empty() && !k.empty()) {
        if (const auto profile = profileOf(file, current().codec()))
            if (auto v = lookup(*profile, s, k, true)) result = std::move(*v);
    }
    return result;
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

IniReadBatch::~IniReadBatch() { currentBatch = outer_; }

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
    std::string text(kMissingValue);
    if (!NativeFile.empty()) text = platform::detail::profileString(Section, Key, kMissingValue, NativeFile);
    Whole = CutAtNul(trimBlanks(text));
    // The buffer's cut comes before the trimming, as in the read above; a text of fewer bytes
    // than the buffer has room for characters arrives whole.
    Value = text.size() < kReadBuffer ? Whole : CutAtNul(trimBlanks(utf8Left(text, kReadBuffer - 1)));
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
