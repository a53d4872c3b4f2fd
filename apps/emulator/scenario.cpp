/*
 * Finds the scenario and the image that hold at this moment and parses them from small text files.
 * ScenarioSource::scenario picks the scenario file, from an environment variable or else from the
 * settings file, and iniValue and parseScenario read it; ScenarioSource::image does the same for
 * the image, through parseImage. Parsed results are kept and served again while a file's look says
 * Unchanged. beginCall has to come before the looks of a call. Nothing here locks, so callers have
 * to take turns, as the driver entry points do under their session mutex.
 */
#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "diagnosis/simulationfile.h"
#include "platform/settings.h"
#include "platform/textfile.h"

namespace quv::emu {

namespace {

constexpr std::size_t kImageSize = 256;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal with three iterators reads as many
    // characters of b as a has. Only A to Z are folded, whatever the locale.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// The emulator reads small hand-written files at every call; a file that is none (a FIFO, a
// device) or is larger than its kind allows is refused whole, as one that cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t limit)
{
    std::string text;
    if (!platform::readFileOrNote(file, limit, text)) return std::nullopt;
    return text;
}

// The views point into text, which must outlive them. Empty lines are kept, and a line end at the
// very end of the text adds no further line.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // \r\n counts as one line end.
        const auto next = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return result;
}

// A whole number in decimal or hexadecimal (0x280, &H280).
std::optional<int32_t> parseWhole(std::string_view s)
{
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // A prefix counts only with something after it: "-0x10" gives -16, while a bare "0x" stays
    // decimal and is refused because the x is left over.
    if (s.size() > 2 && (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X" || s.substr(0, 2) == "&h" ||
                         s.substr(0, 2) == "&H")) {
        base = 16;
        s.remove_prefix(2);
    }
    // Parsed in 64 bits so that the range check below can see a value beyond 32 bits. The whole
    // field has to be used up, so "12a" is no number.
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Fields that are no whole number are left out and the later ones move up.
std::vector<int32_t> parseList(std::string_view list)
{
    std::vector<int32_t> result;
    for (const auto& field : splitSimulationFields(list))
        if (const auto v = parseWhole(field)) result.push_back(*v);
    return result;
}

// The leading decimal number of a field, rounded (halves to even), clamped to 32 bits; 0 when
// the field does not start with one.
int32_t leadingNumber(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    // The fixed format knows no exponent, so "1e3" gives 1. It does accept "inf" and "nan", which
    // the finite check turns into 0.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || !std::isfinite(value)) return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The clamp comes before the cast
    // because casting a double outside the 32-bit range is undefined.
    value = std::nearbyint(value);
    constexpr auto lo = static_cast<double>(std::numeric_limits<int32_t>::min());
    constexpr auto hi = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp(value, lo, hi));
}

// A relative path counts from the folder of file: with /srv/a/cell.ini, img/x.txt becomes
// /srv/a/img/x.txt.
std::filesystem::path besides(const std::filesystem::path& file, const std::filesystem::path& relative)
{
    return relative.is_absolute() ? relative : file.parent_path() / relative;
}

}  // namespace

std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    for (auto line : lines(text)) {
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // A '[' line without a ']' ends the section before it and opens none. A section that
            // occurs twice is searched in both places, since the flag is set again.
            inSection = close != std::string_view::npos && equalsIgnoringCase(trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !equalsIgnoringCase(trim(line.substr(0, eq)), key)) continue;
        auto value = trim(line.substr(eq + 1));
        // Text after the closing quote is dropped and a ';' inside the quotes stays. With no
        // closing quote the value is treated as unquoted and keeps its opening quote.
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            const auto close = value.find(value.front(), 1);
            if (close != std::string_view::npos) return std::string(value.substr(1, close - 1));
        }
        // The value a;b ;c gives a;b, since the first ';' follows no blank. A value that is only a
        // remark comes back as an empty string, which callers can tell from a missing key.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == ';' && (i == 0 || isBlank(value[i - 1]))) {
                value = trim(value.substr(0, i));
                break;
            }
        }
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<Scenario> loadScenario(const std::filesystem::path& file)
{
    const auto text = readFile(file, platform::limits::kEmulatorScenario);
    if (!text) return std::nullopt;
    return parseScenario(*text, file);
}

Scenario parseScenario(std::string_view text, const std::filesystem::path& file)
{
    // The reader refused a file beyond its limit already.
    Scenario scenario;

    // A missing key means 0x260 alone; "none" leaves the list empty, so that QuvInit succeeds at
    // no address.
    const auto addresses = iniValue(text, "Scenario", "BaseAddresses");
    if (!addresses) scenario.baseAddresses = {0x260};
    else if (!equalsIgnoringCase(*addresses, "none")) scenario.baseAddresses = parseList(*addresses);

    // A value that is no whole number leaves the default of 1.
    if (const auto status = iniValue(text, "Scenario", "InitStatus"))
        if (const auto v = parseWhole(*status)) scenario.initStatus = *v;

    if (const auto counts = iniValue(text, "Scenario", "NodeCounts")) scenario.nodeCounts = parseList(*counts);

    if (const auto image = iniValue(text, "Scenario", "Image"); image && !image->empty())
        scenario.image = besides(file, *image);

    if (const auto stopped = iniValue(text, "Scenario", "WhenStopped"))
        scenario.answerWhenStopped = equalsIgnoringCase(*stopped, "answer");
    return scenario;
}

Image loadImage(const std::filesystem::path& file)
{
    if (file.empty()) return {};
    const auto text = readFile(file, platform::limits::kEmulatorImage);
    if (!text) return {};
    return parseImage(*text);
}

Image parseImage(std::string_view text)
{
    Image image;
    const auto fields = splitSimulationFields(text, 2 + kImageSize);
    if (fields.size() < 2) return image;
    const auto eq = fields[1].find('=');
    if (eq != std::string::npos) image.nodeCount = leadingNumber(std::string_view(fields[1]).substr(eq + 1));
    // A field without a leading number still takes its place as 0, so the values after it keep
    // their positions.
    for (std::size_t i = 2; i < fields.size(); ++i) image.values.push_back(leadingNumber(fields[i]));
    return image;
}

ScenarioSource::ScenarioSource()
{
    for (platform::WatchedFile* f : {&settings_, &scenarioFile_, &imageFile_}) f->setNotices(&notices_);
}

// The pointer leads into scenario_ and holds until the next call. image leaves scenario_ alone, so
// a caller may pass it the image path of the scenario it got here.
const Scenario* ScenarioSource::scenario()
{
    std::optional<std::filesystem::path> file;
    // Read at each call; an empty variable counts as unset. While it is set, the settings file is
    // not looked at.
    if (const char* direct = std::getenv("QUVFUNC_EMU_SCENARIO"); direct != nullptr && *direct != '\0') {
        // Named as before: the path kept is the one to look at.
        if (scenarioFile_.path().native() != direct) scenarioFile_.setPath(direct);
        file = scenarioFile_.path();
    } else {
        settings_.setPath(platform::settingsFileLocation(std::nullopt));
        // On Unchanged, named_ still holds what the last search found, so the settings text is not
        // searched again.
        const auto look = settings_.look();
        if (look == platform::WatchedFile::Look::Changed) {
            named_.reset();
            const auto named = iniValue(settings_.bytes(), "Emulator", "Scenario");
            if (named && !named->empty()) named_ = besides(settings_.path(), *named);
        } else if (look == platform::WatchedFile::Look::Unreadable) {
            named_.reset();
        }
        file = named_;
    }
    if (!file) return nullptr;
    scenarioFile_.setPath(*file);
    switch (scenarioFile_.look()) {
    case platform::WatchedFile::Look::Unreadable: scenario_.reset(); return nullptr;
    // Emptied before the parse, so that a parse that throws leaves no older scenario behind and
    // the Unchanged case below can tell that one is still due.
    case platform::WatchedFile::Look::Changed: scenario_.reset(); scenario_ = parseScenario(scenarioFile_.bytes(), *file); break;
    case platform::WatchedFile::Look::Unchanged:
        // A parse that failed is tried again.
        if (!scenario_) scenario_ = parseScenario(scenarioFile_.bytes(), *file);
        break;
    }
    return &*scenario_;
}

const Image& ScenarioSource::image(const std::filesystem::path& file)
{
    static const Image none;
    if (file.empty()) return none;
    imageFile_.setPath(file);
    switch (imageFile_.look()) {
    case platform::WatchedFile::Look::Unreadable: return none;
    case platform::WatchedFile::Look::Changed: image_ = parseImage(imageFile_.bytes()); break;
    case platform::WatchedFile::Look::Unchanged: break;
    }
    return image_;
}

}  // namespace quv::emu
