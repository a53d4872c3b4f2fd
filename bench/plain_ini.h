#pragma once
// The least a reader and a writer of an INI file do, the peers of the configuration benchmarks:
// - a plain read: open, read to the end, close;
// - a plain parse: the lines split once, "[section]" and "key=value" lines taken into an index of
//   sections and keys folded to lower case, the first of a name winning, values trimmed of
//   blanks and of one pair of enclosing quotes;
// - look-ups in that index, each name folded as it is asked for;
// - a durable write: a new file beside the target, written, fsync, renamed over it, the folder
//   fsync'ed.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quv::bench {

class PlainIni {
public:
    bool read(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        size_ = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer_.data() + size_, buffer_.size() - size_);
            if (n <= 0) break;
            size_ += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return true;
    }

    void parse()
    {
        sections_.clear();
        Section* current = nullptr;
        const std::string_view s(buffer_.data(), size_);
        std::size_t pos = 0;
        while (pos < s.size()) {
            std::size_t end = pos;
            while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
            const std::string_view line = trim(s.substr(pos, end - pos));
            pos = end + ((end + 1 < s.size() && s[end] == '\r' && s[end + 1] == '\n') ? 2 : 1);
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[') {
                const auto close = line.rfind(']');
                if (close == std::string_view::npos) continue;
                current = &sections_.try_emplace(folded(trim(line.substr(1, close - 1)))).first->second;
                continue;
            }
            const auto eq = line.find('=');
            if (eq == std::string_view::npos || !current) continue;
            std::string_view value = trim(line.substr(eq + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            current->try_emplace(folded(trim(line.substr(0, eq))), value);
        }
    }

    // The value of section/key, nullptr when missing.
    const std::string* find(std::string_view section, std::string_view key) const
    {
        const auto s = sections_.find(folded(section));
        if (s == sections_.end()) return nullptr;
        const auto k = s->second.find(folded(key));
        return k == s->second.end() ? nullptr : &k->second;
    }

    std::string_view bytes() const noexcept { return {buffer_.data(), size_}; }

    // Replaces target with bytes durably.
    static bool writeDurably(const std::filesystem::path& target, std::string_view bytes)
    {
        const std::filesystem::path temp = target.string() + ".peer";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
        ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
        if (const int dfd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return ok;
    }

private:
    using Section = std::unordered_map<std::string, std::string>;

    static std::string_view trim(std::string_view v)
    {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
        return v;
    }
    static std::string folded(std::string_view v)
    {
        std::string f(v);
        for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return f;
    }

    std::array<char, 1 << 16> buffer_{};
    std::size_t size_ = 0;
    std::unordered_map<std::string, Section> sections_;
};

// One value ReadConfDat asks for: section/key, and the section it falls back to when the first
// lacks the key (empty: none).
struct ConfLookup {
    std::string section;
    std::string key;
    std::string fallback;
};

// The values ReadConfDat asks for on a circuit of the given node types (the low four bits of
// ModType), in its order: the six of GLOBAL, then six for each node from its type's section,
// type 5 from "NodeTypeIFB" and, where that lacks a key, from "NodeTypeIF".
inline std::vector<ConfLookup> readConfDatLookups(const std::vector<uint8_t>& types)
{
    std::vector<ConfLookup> keys;
    for (const char* k : {"OKCOLOR", "ERRCOLOR", "NRCOLOR", "ROBGROUPCOLOR", "ICONPATH", "ShowHideState"})
        keys.push_back({"GLOBAL", k, {}});
    for (const uint8_t t : types) {
        const char* code = t == 15 ? "TPX" : t == 10 ? "PWR" : t == 14 ? "XSB" : t == 5 ? "IF" : t == 8 ? "GPB"
                         : t == 9  ? "CHK" : t == 6  ? "DOOR1" : t == 7 ? "DOOR2" : "OPT";
        for (const char* k : {"ICON", "LABEL1", "LABEL2", "NOTE", "HIDE", "VISSTATE"}) {
            if (t == 5) keys.push_back({"NodeTypeIFB", k, "NodeTypeIF"});
            else keys.push_back({std::string("NodeType") + code, k, {}});
        }
    }
    return keys;
}

// The plain peer of ReadConfDat: every value looked up, copied out as a reader keeps it.
inline std::size_t plainLookups(const PlainIni& ini, const std::vector<ConfLookup>& keys, std::vector<std::string>& into)
{
    into.resize(keys.size());
    std::size_t found = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string* v = ini.find(keys[i].section, keys[i].key);
        if (!v && !keys[i].fallback.empty()) v = ini.find(keys[i].fallback, keys[i].key);
        into[i] = v ? *v : std::string();
        found += v != nullptr;
    }
    return found;
}

}  // namespace quv::bench
