// The shipped catalogues against the keys the program looks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/catalogue.h"
#include "support/text.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;

// Checks three sources against each other: string literals scanned from the C++ files under src
// and apps, the tables of keys kept by hand below, and the .po files in data/lang. The scan runs
// stringLiterals over each source file and keeps the literals shaped like a key; the tables add
// keys that no single literal spells out. The catalogues are parsed once and shared by the tests.
// The source tree is read at run time, so it must still exist where the build found it.
const fs::path kSourceDir = QUVDIAG_SOURCE_DIR;
const fs::path kCatalogueDir = kSourceDir / "data" / "lang";

// Literals that look like keys but name something else.
const std::set<std::string, std::less<>> kNotKeys = {
    "QuvDiag",                                              // the module of every lookup
    "QuvInit", "QuvDeInit", "QuvGetNodes", "QuvRead",       // driver entry points
    "QuvFunc", "QuvDiagDisplay", "QuvDiagNode", "QuvDiagWidget", "QuvCircuit", "QuvNode",
    "QuvGlobal", "QuvClassError", "QuvGetDBString",         // class, event and operation names
};

// Keys built at run time: prefix + each suffix. A literal equal to a prefix is covered here.
struct Family {
    // A scanned literal equal to this, without parameters, is not required to have a text of its
    // own.
    std::string prefix;
    std::vector<std::string> suffixes;
};
// Defined before kFamilies, which copies it during initialisation. It also serves as a marker: the
// uniqueness test picks out the families of value texts by comparing their suffixes with this
// list.
const std::vector<std::string> kTrueFalse = {"True", "False"};
const std::vector<Family> kFamilies = {
    // error numbers of the model (2, 3, 4, 7, 8; 101..104 less 90) and of node elements (1, 10)
    {"QuvInternalERR", {"1", "2", "3", "4", "7", "8", "10", "11", "12", "13", "14"}},
    // help of state s of the state view
    {"QuvDiagHelp", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
    // the two value texts of each input state
    {"QuvDiagSafetySPV", kTrueFalse}, {"QuvDiagDrives", kTrueFalse},   {"QuvDiagQInput", kTrueFalse},
    {"QuvDiagSafetyS", kTrueFalse},   {"QuvDiagOPMode", kTrueFalse},   {"QuvDiagUSRProt", kTrueFalse},
    {"QuvDiagEStopX", kTrueFalse},    {"QuvDiagEStopL", kTrueFalse},   {"QuvDiagRHCont", kTrueFalse},
    {"QuvDiagDrivesActiv", kTrueFalse}, {"QuvDiagE2Connect", kTrueFalse}, {"QuvDiagDrivesOn", kTrueFalse},
};

// Keys looked up with parameters: their texts, and only theirs, hold "%1".
const std::set<std::string, std::less<>> kParameterised = {
    "QuvConfNodeERR",                                                          // node number
    "QuvDiagLabel",                                                            // label line
    "QuvDiagErrComNo", "QuvDiagErrHDW", "QuvDiagErrOutNo", "QuvDiagErrQuerNo", // protocol code
    // Not-live reasons: a path, a failure number, a protocol code or seconds.
    "QuvDiagLiveErrProt", "QuvDiagLiveSimMissing", "QuvDiagLiveSimUnreadable", "QuvDiagLiveSimNotAFile",
    "QuvDiagLiveSimNotParseable", "QuvDiagLiveDriverFailed", "QuvDiagLiveReadFailed", "QuvDiagLiveNoPoll",
    // The node that does not answer: "3 (XSB)".
    "QuvDiagLiveHaltedTimeOut", "QuvInternalERR14Node",
    // Why a watched cell is not live: its name, how long it has been silent, its own reason.
    "QuvDiagRemoteCell", "QuvDiagRemoteSilent", "QuvDiagRemoteNotLive",
    // What a save did: the file's path, a value's section and key, a failure's description.
    "QuvConfSaveERR", "QuvConfSaved", "QuvConfSavedAnew", "QuvConfSaveLineBreak", "QuvConfSaveFailed",
};

// Error list rows are "class text, blank, number" and are parsed back into class and number.
const std::vector<std::string> kErrorClasses = {"QuvDiagErrCom", "QuvDiagErrGlob", "QuvDiagErrOut",
                                                "QuvDiagErrQuer", "QuvDiagErr2CH"};
// Kept apart from kErrorClasses because its text need not end in a letter; it must only differ
// from the class texts.
const std::string kNoError = "QuvDiagErrNoError";

// Every text a value cell of the state view can show; the view recognises two of them by text.
const std::vector<std::string> kRecognisedValues = {"QuvNoOpMode", "QuvDiagNoE2AtTPX"};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not a failure.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One catalogue in two forms: entries keeps line numbers and flags for the checks on single
// entries, texts serves lookup by key.
struct Shipped {
    std::string name;  // file name, for messages
    std::vector<PoEntry> entries;
    std::map<std::string, std::string, std::less<>> texts;
};

// Parses on the first call and keeps the result for the rest of the run, so references into it
// stay valid between tests.
const std::vector<Shipped>& shipped()
{
    static const std::vector<Shipped> all = [] {
        std::vector<Shipped> v;
        for (const auto& f : fs::directory_iterator(kCatalogueDir)) {
            if (f.path().extension() != ".po") continue;
            const std::string po = readFile(f.path());
            const std::string name = f.path().filename().string();
            v.push_back({name, PoCatalogue::parseEntries(po, name), PoCatalogue::parse(po, name)});
        }
        // Directory order is unspecified. Sorting by name makes the first catalogue, which the key
        // comparison uses as its reference, the same on each run.
        std::sort(v.begin(), v.end(), [](const Shipped& a, const Shipped& b) { return a.name < b.name; });
        return v;
    }();
    return all;
}

// The cast matters: isalnum is undefined for negative values, which the bytes of UTF-8 text can be
// where char is signed.
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The contents of the string literals of C++ source, comments and character literals skipped.
std::vector<std::string> stringLiterals(std::string_view src)
{
    std::vector<std::string> out;
    const std::size_t n = src.size();
    // At the top of the loop i stands at the start of a token, and each branch moves it past that
    // whole token. Quotes inside comments and comment signs inside strings are therefore never
    // seen as starts.
    std::size_t i = 0;
    while (i < n) {
        const char c = src[i];
        if (src.substr(i, 2) == "//") {
            i = src.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (src.substr(i, 2) == "/*") {
            const auto e = src.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
        } else if (isIdentChar(c)) {
            // Words are taken whole, so an R that merely ends a longer identifier is no raw
            // prefix. A prefix such as u8 is passed over here, and its literal is read by the
            // quote branch in the next round.
            const std::size_t start = i;
            const bool number = std::isdigit(static_cast<unsigned char>(c));
            // A quote between digits belongs to the number: 1'000 is one word. Otherwise it would
            // open a character literal and swallow the code up to the next single quote.
            while (i < n && (isIdentChar(src[i]) || (number && src[i] == '\'' && i + 1 < n && isIdentChar(src[i + 1]))))
                ++i;
            const std::string_view word = src.substr(start, i - start);
            const bool rawPrefix = word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
            if (rawPrefix && i < n && src[i] == '"') {
                const auto open = src.find('(', i);
                if (open == std::string_view::npos) break;
                // The delimiter lies between the quote and the parenthesis. For R"x(QuvRaw)x" it
                // is x, so the literal ends at )x" and QuvRaw is stored; backslashes and quotes
                // inside have no meaning.
                const std::string close = ")" + std::string(src.substr(i + 1, open - i - 1)) + "\"";
                const auto end = src.find(close, open);
                if (end == std::string_view::npos) break;
                out.emplace_back(src.substr(open + 1, end - open - 1));
                i = end + close.size();
            }
        } else if (c == '"' || c == '\'') {
            std::string lit;
            for (++i; i < n && src[i] != c; ++i) {
                // Copies the backslash and steps onto the escaped character, which the next line
                // copies unexamined, so \" does not end the literal. Escapes are not decoded:
                // esc\"aped keeps its backslash.
                if (src[i] == '\\' && i + 1 < n) lit += src[i++];
                lit += src[i];
            }
            ++i;
            // Character literals are consumed but dropped; left unread, '"' would look like the
            // start of a string.
            if (c == '"') out.push_back(std::move(lit));
        } else {
            ++i;
        }
    }
    return out;
}

struct ScannedKey {
    std::string key;
    // True when a "|" followed the key, even with nothing after it.
    bool withParameters;
    std::string where;
};

// Literals of src/ and apps/ that consist of a key, optionally followed by "|" and parameters.
std::vector<ScannedKey> scannedKeys()
{
    // The whole literal must fit: "QuvX|5" gives the key QuvX with parameters, while "QuvX failed"
    // or "QuvX.Read" is ordinary text and gives none.
    static const std::regex keyLiteral(R"(^(Quv[A-Za-z0-9_]*)(\|.*)?$)");
    std::vector<ScannedKey> keys;
    for (const char* dir : {"src", "apps"}) {
        for (const auto& f : fs::recursive_directory_iterator(kSourceDir / dir)) {
            const auto ext = f.path().extension();
            if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            // The literals are copies, so they outlive the temporary file text they were cut from.
            for (const auto& lit : stringLiterals(readFile(f.path()))) {
                std::smatch m;
                if (!std::regex_match(lit, m, keyLiteral)) continue;
                // A key used in several places is listed once for each, so a missing text is
                // reported with every place that needs it.
                keys.push_back({m[1].str(), m[2].matched, fs::relative(f.path(), kSourceDir).string()});
            }
        }
    }
    return keys;
}

// Expands the table to full keys, for example QuvInternalERR and 11 to QuvInternalERR11.
std::set<std::string, std::less<>> familyMembers()
{
    std::set<std::string, std::less<>> keys;
    for (const auto& f : kFamilies)
        for (const auto& s : f.suffixes) keys.insert(f.prefix + s);
    return keys;
}

TEST(StringLiterals, SkipCommentsAndCharacterLiterals)
{
    // The outer literal needs its own delimiter, src, because the sample contains a raw string
    // that would otherwise end it early.
    const auto lits = stringLiterals(R"src(
        // "QuvInComment"
        /* "QuvInBlock" */ auto a = "QuvA"; char q = '"'; int n = 1'000;
        auto b = R"x(QuvRaw)x"; auto c = "esc\"aped"; auto d = u8"QuvU8";
    )src");
    EXPECT_EQ(lits, (std::vector<std::string>{"QuvA", "QuvRaw", "esc\\\"aped", "QuvU8"}));
}

TEST(ShippedCatalogues, AllCarryTheSameKeysWithRealTexts)
{
    const auto& cats = shipped();
    // Must stop the test here, since front() below is undefined on an empty list.
    ASSERT_GE(cats.size(), 2u) << "expected de.po and en.po in " << kCatalogueDir;
    const auto keysOf = [](const Shipped& c) {
        std::set<std::string> k;
        for (const auto& e : c.entries)
            if (!e.key.empty()) k.insert(e.key);
        return k;
    };
    const auto reference = keysOf(cats.front());
    for (const auto& c : cats) {
        for (const auto& e : c.entries) {
            // In a .po file the entry with the empty key is the header, not a text.
            if (e.key.empty()) continue;
            EXPECT_FALSE(e.text.empty()) << c.name << ":" << e.line << ": " << e.key << " has no text";
            EXPECT_FALSE(e.fuzzy) << c.name << ":" << e.line << ": " << e.key << " is fuzzy";
            EXPECT_FALSE(e.hasContext) << c.name << ":" << e.line << ": " << e.key << " has a context";
        }
        const auto keys = keysOf(c);
        // Comparing both ways with one reference is enough: catalogues that each equal the first
        // also equal one another.
        for (const auto& k : reference)
            EXPECT_TRUE(keys.contains(k)) << k << " is in " << cats.front().name << " but not in " << c.name;
        for (const auto& k : keys)
            EXPECT_TRUE(reference.contains(k)) << k << " is in " << c.name << " but not in " << cats.front().name;
    }
}

TEST(ShippedCatalogues, EveryKeyTheProgramLooksUpHasAText)
{
    const auto families = familyMembers();
    std::vector<ScannedKey> required;
    for (const auto& k : families) required.push_back({k, false, "key family in keys_test.cpp"});
    for (const auto& k : kParameterised) required.push_back({k, true, "parameterised keys in keys_test.cpp"});
    for (auto& s : scannedKeys()) {
        if (kNotKeys.contains(s.key)) continue;
        // A bare prefix such as "QuvDiagHelp" is only the start of a key built at run time; its
        // members were added above. With parameters it is a lookup in its own right and stays
        // required.
        const bool isPrefix = std::any_of(kFamilies.begin(), kFamilies.end(),
                                          [&](const Family& f) { return f.prefix == s.key && !s.withParameters; });
        if (!isPrefix) required.push_back(std::move(s));
    }
    for (const auto& c : shipped())
        for (const auto& r : required)
            EXPECT_TRUE(c.texts.contains(r.key))
                << c.name << " has no text for " << r.key << " (" << r.where
                << "); add it to every catalogue, or to kNotKeys if it is no language key";
}

TEST(ShippedCatalogues, PlaceholdersExactlyInTheParameterisedTexts)
{
    // Joins the table with the keys scanned with parameters. The check works in both directions: a
    // plain key whose text holds "%1" fails just as a parameterised key whose text lacks it.
    std::set<std::string, std::less<>> parameterised(kParameterised.begin(), kParameterised.end());
    for (const auto& s : scannedKeys())
        if (s.withParameters) parameterised.insert(s.key);
    for (const auto& c : shipped())
        for (const auto& [key, text] : c.texts)
            EXPECT_EQ(text.find("%1") != std::string::npos, parameterised.contains(key))
                << c.name << ": " << key << " = \"" << text << "\"";
}

TEST(ShippedCatalogues, ErrorRowsParseBackToTheirClass)
{
    for (const auto& c : shipped()) {
        std::vector<std::string> texts;
        for (const auto& key : kErrorClasses) {
            ASSERT_TRUE(c.texts.contains(key)) << c.name << ": " << key;
            const std::string& t = c.texts.find(key)->second;
            // The number is taken from the end of the row: the class text must end in a letter
            // (a multi-byte character counts as one), never in a digit, sign or blank.
            ASSERT_FALSE(t.empty());
            // Bytes from 0x80 up belong to multi-byte UTF-8 characters, which isalpha need not
            // accept, hence the second test below.
            const unsigned char last = static_cast<unsigned char>(t.back());
            EXPECT_TRUE(std::isalpha(last) || last >= 0x80) << c.name << ": " << key << " = \"" << t << "\"";
            EXPECT_EQ(trimBlanks(t), t) << c.name << ": " << key << " has surrounding blanks";
            texts.push_back(t);
        }
        ASSERT_TRUE(c.texts.contains(kNoError)) << c.name;
        texts.push_back(c.texts.find(kNoError)->second);
        // Compares each pair once, ignoring letter case, so that a class text read back from a row
        // can mean only one class.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(equalsIgnoreCase(texts[i], texts[j]))
                    << c.name << ": two error classes read \"" << texts[i] << "\"";
    }
}

TEST(ShippedCatalogues, RecognisedValueTextsAreUnique)
{
    std::vector<std::string> valueKeys = {"QuvOpModeError"};
    for (const auto& f : kFamilies)
        if (f.suffixes == kTrueFalse)
            for (const auto& s : f.suffixes) valueKeys.push_back(f.prefix + s);
    for (const auto& c : shipped()) {
        const auto text = [&](const std::string& k) {
            const auto it = c.texts.find(k);
            // A missing key stands for its own text here, so this test goes on; the lookup test
            // reports missing texts.
            return it == c.texts.end() ? k : it->second;
        };
        std::vector<std::string> others = valueKeys;
        for (const auto& recognised : kRecognisedValues) {
            for (const auto& o : others)
                EXPECT_NE(text(recognised), text(o)) << c.name << ": " << recognised << " reads like " << o;
            // Added only after its own check, so it is not compared with itself, yet the next
            // recognised text is compared with it too.
            others.push_back(recognised);
        }
    }
}

}  // namespace
}  // namespace quv::platform
