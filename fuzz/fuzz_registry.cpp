// The registry reader on arbitrary export files: lookups of the display's own value and of
// names taken from the input never fail, keep the caller's text when nothing is found, answer
// cut at NUL in well-formed UTF-8, and ignore letter case and enclosing backslashes of the key.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "support/text.h"

namespace {
using namespace quv;

struct Name {
    std::string key;
    std::string value;
};

// Key paths of [HKEY_LOCAL_MACHINE\...] headers and the quoted value names after them, read
// roughly from the bytes (UTF-16 exports by their low bytes), so that lookups hit the input.
std::vector<Name> namesIn(std::string_view input)
{
    std::string text;
    if (input.starts_with("\xFF\xFE")) {
        for (std::size_t i = 2; i < input.size(); i += 2) text += input[i];
    } else {
        text = input;
    }
    std::vector<Name> names;
    std::string key = "SOFTWARE\\Jormwerk\\Version";
    std::string_view rest = text;
    while (!rest.empty() && names.size() < 6) {
        // CR LF, LF and a lone CR all end a line (CR LF leaves an empty line between, harmless here).
        const auto nl = rest.find_first_of("\r\n");
        const std::string_view line = trimBlanks(rest.substr(0, nl));
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (line.starts_with('[')) {
            const auto sep = line.find('\\');
            const auto close = line.rfind(']');
            if (sep != std::string_view::npos && close != std::string_view::npos && close > sep)
                key = std::string(line.substr(sep + 1, close - sep - 1));
        } else if (line.starts_with('"')) {
            const auto close = line.find('"', 1);
            if (close != std::string_view::npos) names.push_back({key, std::string(line.substr(1, close - 1))});
        } else if (line.starts_with('@')) {
            names.push_back({key, std::string()});
        }
    }
    return names;
}

const std::string kUntouched = "\x02untouched";

void lookUp(const std::string& key, const std::string& name)
{
    std::string value = kUntouched;
    const bool found = ReadRegistryValue(HKEY_LOCAL_MACHINE, key, name, value);
    if (!found) FUZZ_CHECK_MSG(value == kUntouched, "a failed lookup changed the value");
    FUZZ_CHECK(value.find('\0') == std::string::npos);
    FUZZ_CHECK_MSG(fuzz::isValidUtf8(value), "malformed UTF-8 from " + key + " / " + name);

    // The same value under another spelling of its names.
    std::string other = kUntouched;
    const bool foundOther = ReadRegistryValue(HKEY_LOCAL_MACHINE, "\\" + toUpperAscii(key) + "\\", toLowerAscii(name), other);
    FUZZ_CHECK(foundOther == found);
    FUZZ_CHECK(other == value);

    std::string foreign = kUntouched;
    FUZZ_CHECK(!ReadRegistryValue(static_cast<int32_t>(0x80000001u), key, name, foreign));
    FUZZ_CHECK(foreign == kUntouched);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzzInput(data, size);
    fuzz::usePlatform();
    fuzz::writeBytes(platform::current().settings().registry, input);

    // A value of another type leaves the text as it was: empty.
    std::string dir;
    ReadRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Jormwerk\\Version", "InstallationDir", dir);
    FUZZ_CHECK(GetInstallDir() == dir);
    lookUp("SOFTWARE\\Jormwerk\\Version", "InstallationDir");
    for (const auto& n : namesIn(input)) lookUp(n.key, n.value);
    return 0;
}
