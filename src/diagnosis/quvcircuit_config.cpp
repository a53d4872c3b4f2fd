// The configuration file QUVDIAG.INI: reading it into the model and answering queries.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>

#include "diagnosis/quvcircuit.h"
#include "platform/inifile.h"
#include "platform/platform.h"
#include "support/basic.h"
#include "support/text.h"

namespace quv {

namespace {

constexpr const char* kGlobal = "GLOBAL";
constexpr std::string_view kSectionPrefix = "NodeType";
// Node type 5 is read from section "NodeTypeIF" but its record is looked up as "IFB", and the
// configuration view writes the edits of a type to the section named after its ICON value:
// "NodeTypeIFB" in every file in which type 5 gets its settings. So a type-5 key is read from
// "NodeTypeIFB" first, where the operator's last edit stands, and from "NodeTypeIF" when that
// section lacks it (files never edited there, and VISSTATE, which the view does not write).
constexpr std::string_view kEditedIfSection = "NodeTypeIFB";
constexpr uint8_t kTypeIf = 5;

// The positions of a node type's record, as GetConfData names them.
constexpr std::array<std::string_view, 6> kNodeFields = {"ICON", "LABEL1", "LABEL2", "NOTE", "HIDE", "VISSTATE"};

// The reader's codes of the node types, by the low four bits of ModType; others read "OPT".
std::string_view sectionCode(uint8_t typeCode)
{
    switch (typeCode) {
    case 15: return "TPX";
    case 10: return "PWR";
    case 14: return "XSB";
    case 5: return "IF";
    case 11: return "OPT";
    case 8: return "GPB";
    case 9: return "CHK";
    case 6: return "DOOR1";
    case 7: return "DOOR2";
    default: return "OPT";
    }
}

// A colour number of the file: a decimal number, a fraction rounded half to even. Texts that
// are no number, or no 16-bit one, do not convert.
std::optional<int16_t> colourNumber(const std::string& text)
{
    try {
        return CInt(CDbl(text));
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The leading decimal number of a hide-list entry as a 16-bit number; nullopt when it does not
// fit. Hexadecimal and octal prefixes are no decimal digits: such an entry has no number.
std::optional<int16_t> leadingEntryNumber(std::string_view entry)
{
    const std::string_view t = trimBlanks(entry);
    if (!t.empty() && t.front() == '&') return int16_t{0};
    const double v = Val(t);
    if (!std::isfinite(v)) return std::nullopt;
    try {
        return CInt(v);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// The native path of the configuration file when it exists, with what stat tells of it (or
// what a save that has just left the file in place told). The path is located once per read:
// even a kept mapping costs a stat, as much as a value's read from the parsed file.
std::optional<std::filesystem::path> existingFile(const std::string& windowsPath, struct stat& status)
{
    try {
        std::filesystem::path native = platform::current().locate(windowsPath);
        if (platform::iniFileStatus(native, status) && S_ISREG(status.st_mode)) return native;
    } catch (const Failure&) {
        // A path the platform cannot map (another drive) names no file.
    }
    return std::nullopt;
}

// The section a node type's settings are read from.
std::string confSection(uint8_t typeCode) { return std::string(kSectionPrefix) + std::string(sectionCode(typeCode)); }

// What a node type's section gives a node: its record as read and as read whole, whether every
// key the record needs is there, and how many entries of its hide list are 0 or no number.
struct TypeRead {
    NodeIniRecord record;
    NodeIniRecord wholeRecord;
    bool complete = true;
    int32_t badHideEntries = 0;
    bool added = false;  // the records were moved into the model's collections
};

// Reads the section of a node type from file.
TypeRead readNodeType(const std::filesystem::path& file, uint8_t type)
{
    const std::string section = confSection(type);
    TypeRead t;
    // Each read fills a position of the record and the same position of the whole record.
    const auto read = [&](const char* key, std::size_t at) {
        std::string& into = t.record[at];
        std::string& intoWhole = t.wholeRecord[at];
        if (type == kTypeIf && ReadIniStringAt(file, std::string(kEditedIfSection), key, into, intoWhole)) return true;
        return ReadIniStringAt(file, section, key, into, intoWhole);
    };
    t.complete = read("ICON", 0) && t.complete;
    const auto readText = [&](const char* key, std::size_t at) {
        const bool found = read(key, at);
        if (found) {
            ReplaceFirst(t.record[at], "\"", "");
            ReplaceFirst(t.wholeRecord[at], "\"", "");
        }
        return found;
    };
    t.complete = readText("LABEL1", 1) && t.complete;
    t.complete = readText("LABEL2", 2) && t.complete;
    t.complete = readText("NOTE", 3) && t.complete;
    if (readText("HIDE", 4)) {
        // Every entry up to the first empty one must be a state number: not 0, not text, and not
        // beyond 16 bits, where no Integer can hold it. The check only reports.
        std::string rest = t.record[4] + ",";
        for (std::size_t comma = rest.find(','); comma != std::string::npos && comma >= 1; comma = rest.find(',')) {
            const auto n = leadingEntryNumber(std::string_view(rest).substr(0, comma + 1));
            if (!n || *n == 0) ++t.badHideEntries;
            rest.erase(0, comma + 1);
        }
    }
    t.complete = readText("VISSTATE", 5) && t.complete;
    return t;
}

}  // namespace

bool QuvCircuit::ReadConfDat()
{
    struct stat status {};
    const auto file = existingFile(sIniFile_, status);
    if (!file) {
        raiseQuvClassError(kErrConfMissing, -1);
        return false;
    }
    cNodeIniData.Clear();
    config_.wholeRecords.Clear();
    config_.fromFile = true;
    // Some 200 values of one file: a file edited just now is compared with what was parsed once
    // for all of them, not once for each.
    const platform::IniReadBatch batch(*file, status);

    bool complete = true;
    std::string text;
    std::string whole;  // the text of the same read without the buffer's limit
    const auto readGlobal = [&](const char* key) { return ReadIniStringAt(*file, kGlobal, key, text, whole); };
    const auto readColour = [&](const char* key, int16_t& number) {
        complete = readGlobal(key) && complete;
        if (auto n = colourNumber(text)) number = *n;
    };
    readColour("OKCOLOR", config_.okColor);
    readColour("ERRCOLOR", config_.errColor);
    readColour("NRCOLOR", config_.nrColor);
    // The robot-group colour is optional: without it groups show cyan.
    if (!readGlobal("ROBGROUPCOLOR")) config_.robGroupColor = 7;
    else if (auto n = colourNumber(text)) config_.robGroupColor = *n;
    complete = readGlobal("ICONPATH") && complete;
    config_.iconPath = text;
    config_.iconPathWhole = whole;
    complete = readGlobal("ShowHideState") && complete;
    bShowHideState = toUpperAscii(text) == "TRUE";
    config_.showHideState = whole;

    iRobNr = 1;
    if (!complete) raiseQuvClassError(kErrConfGlobal, -1);

    // A node type's section is read and checked once per read: within the read batch the file
    // reads as it was at its first read, so every node of the type finds the same values. Each
    // node still gets its own reports, in node order, as if it had read them itself.
    std::array<std::optional<TypeRead>, 16> types;
    bool result = true;
    bool emptyIconSeen = false;
    for (int32_t i = 1; i <= cNodes.Count(); ++i) {
        const int16_t index = static_cast<int16_t>(i);
        const uint8_t type = cNodes(i).lDiagData.ModType & 0x0F;
        std::optional<TypeRead>& t = types[type];
        if (!t) t = readNodeType(*file, type);
        for (int32_t n = 0; n < t->badHideEntries; ++n) raiseQuvClassError(kErrConfNode, index);
        if (!t->complete) {
            result = false;
            raiseQuvClassError(kErrConfNode, index);
        }
        iConfNode = index;
        // The first node of an ICON value gives the record; later ones are dropped. A type's
        // records go to the collections once: every later node of the type finds its ICON there.
        if (t->added) continue;
        const std::string& icon = t->record[0];
        if (icon.empty()) {
            if (!emptyIconSeen) {
                t->added = true;
                cNodeIniData.Add(std::move(t->record));
                config_.wholeRecords.Add(std::move(t->wholeRecord));
            }
            emptyIconSeen = true;
        } else if (!cNodeIniData.Exists(icon)) {
            t->added = true;
            const std::string key = icon;
            config_.wholeRecords.Add(std::move(t->wholeRecord), key);
            cNodeIniData.Add(std::move(t->record), key);
        }
    }
    return result;
}

std::string QuvCircuit::GetConfData(std::string_view Section, std::string_view DataType, std::string_view NodeType) const
{
    try {
        const std::string section = toUpperAscii(Section);
        const std::string type = toUpperAscii(DataType);
        if (section == "GLOBAL") {
            if (type == "ERRCOLOR") return std::to_string(config_.errColor);
            if (type == "OKCOLOR") return std::to_string(config_.okColor);
            if (type == "NRCOLOR") return std::to_string(config_.nrColor);
            if (type == "ROBGROUPCOLOR") return std::to_string(config_.robGroupColor);
            if (type == "ICONPATH") return config_.iconPath;
            return {};
        }
        if (section == "NODE") {
            if (NodeType.empty() || !cNodeIniData.Exists(NodeType)) return {};
            for (std::size_t f = 0; f < kNodeFields.size(); ++f)
                if (type == kNodeFields[f]) return cNodeIniData.Item(NodeType)[f];
        }
        return {};
    } catch (...) {
        return {};
    }
}

std::string QuvCircuit::GetConfDataWhole(std::string_view Section, std::string_view DataType,
                                         std::string_view NodeType) const
{
    try {
        const std::string section = toUpperAscii(Section);
        const std::string type = toUpperAscii(DataType);
        if (section == "GLOBAL") {
            if (type == "ICONPATH") return config_.iconPathWhole;
            if (type == "SHOWHIDESTATE") return config_.showHideState;
            return GetConfData(Section, DataType, NodeType);
        }
        if (section == "NODE") {
            if (NodeType.empty() || !config_.wholeRecords.Exists(NodeType)) return {};
            for (std::size_t f = 0; f < kNodeFields.size(); ++f)
                if (type == kNodeFields[f]) return config_.wholeRecords.Item(NodeType)[f];
        }
        return {};
    } catch (...) {
        return {};
    }
}

std::string QuvCircuit::valueToWrite(std::string_view Section, std::string_view Key, std::string_view Text)
{
    // The keys of a node type's section whose first double quote the reader drops.
    static constexpr std::array<std::string_view, 5> kQuoteDropping = {"LABEL1", "LABEL2", "NOTE", "HIDE", "VISSTATE"};
    const auto dropsAQuote = [&] {
        return Section.size() >= kSectionPrefix.size() &&
               equalsIgnoreCase(Section.substr(0, kSectionPrefix.size()), kSectionPrefix) &&
               std::any_of(kQuoteDropping.begin(), kQuoteDropping.end(),
                           [&](std::string_view k) { return equalsIgnoreCase(Key, k); });
    };
    const bool extra = Text.find('"') != std::string_view::npos && dropsAQuote();
    std::string value;
    value.reserve(Text.size() + 3);
    value.append(extra ? "\"\"" : "\"").append(Text).push_back('"');
    return value;
}

std::vector<std::string> QuvCircuit::fallbackSectionsOf(std::string_view section)
{
    if (equalsIgnoreCase(section, kEditedIfSection)) return {confSection(kTypeIf)};
    return {};
}

int32_t QuvCircuit::GetColor(int32_t color)
{
    static constexpr std::array<int32_t, 16> kPalette = {
        0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
        0x808080, 0xC0C0C0, 0x0000C0, 0x008000, 0x800000, 0x0040C0, 0xC000C0, 0xFFFF00,
    };
    if (color < 0 || color > 15) return color;
    return kPalette[static_cast<std::size_t>(color)];
}

}  // namespace quv
