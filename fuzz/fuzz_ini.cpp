// The INI engine on arbitrary file contents: lookups never fail, a write changes nothing but
// the one entry (or adds it), reads back what was written, a second identical write leaves
// the file as it is, and several writes in one edit give what they give one by one.
//
// Input: a first line "section|key|value[|codec]" naming what to read and write, then the file.
// Without a line break the whole input is the file and [Section] Key=value is written.
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_support.h"
#include "platform/textfile.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/platform.h"
#include "platform/profileedit.h"
#include "support/text.h"

namespace {
namespace fs = std::filesystem;
using namespace quv;

struct Request {
    std::string section = "Section";
    std::string key = "Key";
    std::string value = "value";
    std::string codec = "windows-1252";
    std::string_view file;
};

Request request(std::string_view input)
{
    Request r;
    const auto nl = input.find('\n');
    if (nl == std::string_view::npos) {
        r.file = input;
        return r;
    }
    std::string_view control = input.substr(0, nl);
    if (control.ends_with('\r')) control.remove_suffix(1);
    r.file = input.substr(nl + 1);
    std::vector<std::string> parts;
    for (;;) {
        const auto bar = control.find('|');
        parts.emplace_back(control.substr(0, bar));
        if (bar == std::string_view::npos) break;
        control.remove_prefix(bar + 1);
    }
    if (parts.size() > 0) r.section = parts[0];
    if (parts.size() > 1) r.key = parts[1];
    if (parts.size() > 2) r.value = parts[2];
    if (parts.size() > 3) {
        static const char* const known[] = {"windows-1252", "iso-8859-1", "iso-8859-15", "utf-8"};
        for (const char* name : known)
            if (parts[3] == name) r.codec = name;
    }
    return r;
}

// What the reader makes of a stored value: blanks dropped, one pair of quotes removed.
std::string unquoted(std::string_view v)
{
    v = trimBlanks(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool writable(std::string_view s, std::string_view k, std::string_view v)
{
    const auto hasBreak = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
    if (s.empty() || k.empty() || hasBreak(s) || hasBreak(k) || hasBreak(v)) return false;
    return k.find('=') == std::string_view::npos && k.front() != '[' && k.front() != ';';
}

// The part of before that after replaced: before[start, end).
void changedRange(std::string_view before, std::string_view after, std::size_t& start, std::size_t& end)
{
    const std::size_t limit = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    start = prefix;
    end = before.size() - suffix;
}

std::size_t filesIn(const fs::path& folder)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Request r = request(fuzzInput(data, size));
    fuzz::usePlatform(r.codec);
    const platform::Codec& codec = platform::current().codec();

    static const fs::path folder = [] {
        fs::create_directories(fuzz::scratchDir() / "ini");
        return fuzz::scratchDir() / "ini";
    }();
    const fs::path file = folder / "test.ini";
    fuzz::writeBytes(file, r.file);
    if (r.file.size() > platform::limits::kIni) {
        // Refused unread: every value is missing, and no write replaces the file.
        FUZZ_CHECK(platform::GetPrivateProfileString(r.section, r.key, "\x01", 1 << 20, file) == "\x01");
        FUZZ_CHECK(!platform::WritePrivateProfileString(r.section, r.key, r.value, file));
        return 0;
    }

    // Reading: the default for what is missing, never more than the buffer holds.
    const std::string whole = platform::GetPrivateProfileString(r.section, r.key, "\x01", 1 << 20, file);
    FUZZ_CHECK(fuzz::isValidUtf8(whole));
    for (const std::size_t buffer : {0u, 1u, 2u, 50u}) {
        const std::string cut = platform::GetPrivateProfileString(r.section, r.key, "\x01", buffer, file);
        FUZZ_CHECK(utf8Length(cut) + 1 <= std::max<std::size_t>(buffer, 1));
        FUZZ_CHECK(whole.starts_with(cut));
    }
    std::string helperValue;
    const bool found = ReadIniString(file.string(), r.section, r.key, helperValue);
    FUZZ_CHECK(helperValue.find('\0') == std::string::npos);
    FUZZ_CHECK(utf8Length(helperValue) <= 49);
    FUZZ_CHECK(found == (helperValue != kMissingValue));

    // Writing.
    const std::string s(trimBlanks(CutAtNul(r.section)));
    const std::string k(trimBlanks(CutAtNul(r.key)));
    const std::string v = CutAtNul(r.value);
    const bool written = platform::WritePrivateProfileString(r.section, r.key, r.value, file);
    const std::string after = fuzz::readBytes(file);
    FUZZ_CHECK_MSG(filesIn(folder) == 1, "a temporary file was left behind");
    if (!writable(s, k, v)) {
        FUZZ_CHECK(!written);
        FUZZ_CHECK(after == r.file);
        return 0;
    }
    FUZZ_CHECK(written);

    // Every line but the entry's keeps its bytes: the change is one insertion, or lies within
    // the value of a single line.
    std::size_t start = 0;
    std::size_t end = 0;
    changedRange(r.file, after, start, end);
    if (start < end) {
        const std::string_view old = r.file;
        const std::string_view replaced = old.substr(start, end - start);
        // Lines end in CR LF, LF or a lone CR.
        FUZZ_CHECK_MSG(replaced.find_first_of("\r\n") == std::string_view::npos, "more than one line changed");
        const std::size_t lineStart = start == 0 ? 0 : old.find_last_of("\r\n", start - 1) + 1;
        const std::size_t equals = old.find('=', lineStart);
        FUZZ_CHECK_MSG(equals < start, "a change before the '=' of the entry");
    }

    // A name the codec holds is found again with the value as the file keeps it.
    const auto representable = [&](const std::string& t) { return codec.toUtf8(codec.fromUtf8(t)) == t; };
    if (representable(s) && representable(k)) {
        const std::string expected = unquoted(codec.toUtf8(codec.fromUtf8(v)));
        const std::string back = platform::GetPrivateProfileString(r.section, r.key, "\x01", 1 << 20, file);
        FUZZ_CHECK_MSG(back == expected, "read back '" + back + "', expected '" + expected + "'");

        FUZZ_CHECK(platform::WritePrivateProfileString(r.section, r.key, r.value, file));
        FUZZ_CHECK_MSG(fuzz::readBytes(file) == after, "a repeated write changed the file");
    }

    // One edit of several writes, which splits the file once, gives the bytes of the same
    // writes made one by one: the entry, a key beside it, a section of its own, the entry again.
    struct Write {
        std::string section, key, value;
    };
    const Write writes[] = {{s, k, v}, {s, k + "2", v}, {s + "2", k, v}, {s, k, v + "3"}};
    fuzz::writeBytes(file, r.file);
    for (const Write& w : writes) FUZZ_CHECK(platform::WritePrivateProfileString(w.section, w.key, w.value, file));
    const std::string oneByOne = fuzz::readBytes(file);
    fuzz::writeBytes(file, r.file);
    platform::ProfileEdit edit(file);
    for (const Write& w : writes) FUZZ_CHECK(edit.set(w.section, w.key, w.value));
    FUZZ_CHECK(edit.commit());
    FUZZ_CHECK_MSG(fuzz::readBytes(file) == oneByOne, "one edit gave other bytes than its writes one by one");
    return 0;
}
