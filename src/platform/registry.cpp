#include "platform/registry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/codec.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "platform/unicode_p.h"
#include "platform/watchedfile.h"
#include "platform/watchedfilenotices.h"
#include "support/text.h"

namespace quv {
namespace {

// A value as the export holds it: text, a 32-bit number, or something we do not read.
struct RegValue {
    enum Kind { Text, Number, Other } kind = Other;
    std::string text;
};

// The order of the lower-case forms, compared without making them: a lookup runs at every poll.
struct LessIgnoreCase {
    bool operator()(const std::string& a, const std::string& b) const noexcept
    {
        const auto lower = [](char c) {
            return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    }
};

using Values = std::map<std::string, RegValue, LessIgnoreCase>;
using Keys = std::map<std::string, Values, LessIgnoreCase>;

std::string utf16leToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        platform::detail::appendUtf8(out, c);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

// The export as UTF-8: version 5 exports are UTF-16LE with a byte order mark, hand-made files
// may be UTF-8 with a mark, REGEDIT4 files are in the single-byte code page.
std::string decode(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return utf16leToUtf8(bytes.substr(2));
    // Malformed sequences after a UTF-8 mark are replaced, as every other reader does.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return platform::Codec::byName("utf-8").toUtf8(bytes.substr(3));
    return platform::current().codec().toUtf8(bytes);
}

// Logical lines: the break (CR LF, LF or a lone CR, as the registry editor reads them) is
// dropped, and a line ending in '\' (hex data spread over lines) is joined with the next one.
std::vector<std::string> logicalLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string pending;
    bool continued = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        std::string_view t = continued ? trimBlanks(line) : line;
        const std::string_view right = trimBlanks(t);
        continued = !right.empty() && right.back() == '\\' && right.front() != '[';
        if (continued) t = right.substr(0, right.size() - 1);
        pending.append(t);
        if (!continued) {
            lines.push_back(std::move(pending));
            pending.clear();
        }
    }
    if (!pending.empty()) lines.push_back(std::move(pending));
    return lines;
}

// What may follow a value's data on its line: blanks and a comment.
bool onlyComment(std::string_view rest)
{
    rest = trimBlanks(rest);
    return rest.empty() || rest.front() == ';';
}

// A quoted string at s[pos] with \\ and \" escapes; pos ends after the closing quote.
std::optional<std::string> quoted(std::string_view s, std::size_t& pos)
{
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) ++pos;
        out += s[pos];
    }
    return std::nullopt;
}

std::optional<RegValue> parseData(std::string_view data)
{
    data = trimBlanks(data);
    if (data.empty()) return std::nullopt;
    if (data.front() == '"') {
        std::size_t pos = 0;
        auto text = quoted(data, pos);
        // Anything else after the closing quote (a '#', a stray quote inside the data) makes the
        // line invalid: the editor imports nothing from it.
        if (!text || !onlyComment(data.substr(pos))) return std::nullopt;
        return RegValue{RegValue::Text, std::move(*text)};
    }
    if (startsWithIgnoreCase(data, "dword:")) {
        std::string_view hex = data.substr(6);
        hex = trimBlanks(hex.substr(0, hex.find(';')));  // a comment may follow the number
        if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return std::nullopt;
        // DWORD values are kept as signed 32-bit numbers, so ffffffff reads as -1 and every
        // value from 80000000 up is negative.
        const auto bits = static_cast<uint32_t>(std::stoul(std::string(hex), nullptr, 16));
        return RegValue{RegValue::Number, std::to_string(static_cast<int32_t>(bits))};
    }
    return RegValue{RegValue::Other, {}};
}

// The key path below the hive, or nullopt for a key of another hive.
std::optional<std::string> machineKey(std::string_view name)
{
    const auto sep = name.find('\\');
    const std::string_view hive = name.substr(0, sep);
    if (!equalsIgnoreCase(hive, "HKEY_LOCAL_MACHINE") && !equalsIgnoreCase(hive, "HKLM")) return std::nullopt;
    std::string_view path = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

// Removes the key at path and every key below it, as importing [-path] does. The hive itself
// cannot be removed.
void removeTree(Keys& keys, const std::string& path)
{
    if (path.empty()) return;
    const std::string below = path + "\\";
    // The keys that begin with path follow each other from path on ("path!x" may lie between).
    for (auto it = keys.lower_bound(path); it != keys.end() && startsWithIgnoreCase(it->first, path);) {
        if (it->first.size() == path.size() || startsWithIgnoreCase(it->first, below)) it = keys.erase(it);
        else ++it;
    }
}

// The machine hive as importing the export would leave it, line by line in file order: later
// definitions of a value win, [-key] removes a key with its subkeys, "name"=- a value, and a key
// given again after its removal is there again with what follows. Lines the editor would not
// import change nothing. Nullopt when the file is not an export.
std::optional<Keys> parse(std::string_view bytes)
{
    const auto lines = logicalLines(decode(bytes));
    std::size_t i = 0;
    while (i < lines.size() && trimBlanks(lines[i]).empty()) ++i;
    if (i == lines.size()) return std::nullopt;
    const std::string_view header = trimBlanks(lines[i]);
    if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00") return std::nullopt;

    Keys keys;
    Values* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        const std::string_view line = trimBlanks(lines[i]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.rfind(']');
            current = nullptr;
            if (close == std::string_view::npos) continue;
            if (line.substr(0, 2) == "[-") {
                // The values after a removal belong to no key.
                if (auto key = machineKey(line.substr(2, close - 2))) removeTree(keys, *key);
                continue;
            }
            if (auto key = machineKey(line.substr(1, close - 1))) current = &keys[*key];
            continue;
        }
        if (!current) continue;
        std::string name;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else if (auto n = quoted(line, pos)) {
            name = std::move(*n);
        } else {
            continue;
        }
        const std::string_view rest = trimBlanks(line.substr(pos));
        if (rest.empty() || rest.front() != '=') continue;
        const std::string_view data = trimBlanks(rest.substr(1));
        if (data == "-") {
            current->erase(name);
        } else if (auto v = parseData(data)) {
            (*current)[name] = std::move(*v);
        }
    }
    return keys;
}

// The hive parsed from the registry file, kept until the file changes: the installation
// directory is asked for at every poll and for every node of a layout.
// The kernel's notices of its folder spare the stat of an aged file nothing touched; they are
// the ones the simulation file shares, so that a poll collects them once.
struct ParsedRegistry {
    ParsedRegistry() { file.setNotices(&platform::WatchedFileNotices::shared()); }
    std::mutex mutex;
    platform::WatchedFile file{{}, platform::limits::kRegistry};
    std::string codec;  // the codec the kept hive was decoded with
    std::optional<Keys> keys;
};

ParsedRegistry& parsedRegistry()
{
    static ParsedRegistry registry;
    return registry;
}

std::string keyPath(std::string_view subKey)
{
    while (!subKey.empty() && subKey.front() == '\\') subKey.remove_prefix(1);
    while (!subKey.empty() && subKey.back() == '\\') subKey.remove_suffix(1);
    return std::string(subKey);
}

}  // namespace

bool ReadRegistryValue(int32_t Hive, const std::string& SubKey, const std::string& ValueName, std::string& Value)
{
    if (Hive != HKEY_LOCAL_MACHINE) return false;
    const platform::Platform& p = platform::current();
    ParsedRegistry& r = parsedRegistry();
    std::lock_guard lock(r.mutex);
    platform::WatchedFileNotices::shared().collect();
    r.file.setPath(p.settings().registry);
    const auto look = r.file.look();
    if (look == platform::WatchedFile::Look::Unreadable) return false;
    if (look == platform::WatchedFile::Look::Changed || r.codec != p.codec().name()) {
        // Cleared first, so that a parse that fails is tried again at the next call.
        r.keys.reset();
        r.codec.clear();
        r.keys = parse(r.file.bytes());
        r.codec = p.codec().name();
    }
    const auto& keys = r.keys;
    if (!keys) return false;
    const auto key = keys->find(keyPath(SubKey));
    if (key == keys->end()) return false;
    const auto value = key->second.find(ValueName);
    if (value == key->second.end()) return false;
    if (value->second.kind != RegValue::Other) Value = value->second.text;
    Value = CutAtNul(Value);
    return true;
}

std::string GetInstallDir()
{
    std::string dir;
    return ReadRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Jormwerk\\Version", "InstallationDir", dir) ? dir
                                                                                                      : std::string();
}

}  // namespace quv
