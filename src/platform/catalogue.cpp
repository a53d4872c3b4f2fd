/*
 * Reads gettext PO catalogues and answers text lookups from them. PoParser goes through the file
 * line by line as a small state machine and collects entries; PoCatalogue::parse turns these into
 * a map from key to translation and leaves out what must not be shown. The constructor picks and
 * reads the file of a language, and the two lookup methods fall back to the key when the map has
 * no text. Errors in a catalogue are thrown as Failure with origin and line, so a broken file is
 * not loaded in part.
 */
#include "platform/catalogue.h"

#include <system_error>

#include "platform/fileio_p.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/textfile.h"
#include "support/failure.h"

namespace quv::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKeysLanguage = kKeysLanguageName;
constexpr std::string_view kPlaceholder = "%1";

// Line ends do not count as blanks; run() has taken them off before.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trimTrailingBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// field_ says which string a continuation line extends; open_ and haveText_ say how far the
// current entry has come. An entry is stored only when something after it closes it: a blank line,
// a comment, the next msgctxt or msgid, or the end of the text.
class PoParser {
public:
    // Both arguments are only referred to, so they must outlive the parser.
    PoParser(std::string_view text, const std::string& origin) : text_(text), origin_(origin) {}

    // Good for one call: it uses up text_ and moves the entries out.
    std::vector<PoEntry> run()
    {
        // An editor may have saved the file with a byte order mark.
        if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
        while (!text_.empty()) {
            const auto end = text_.find('\n');
            std::string_view line = text_.substr(0, end);
            // A last line without a line feed is taken whole and leaves text_ empty, which ends
            // the loop.
            text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
            if (line.ends_with('\r')) line.remove_suffix(1);
            ++lineNo_;
            handle(skipBlanks(line));
        }
        // The last entry has no line after it to close it, so this call stores it or reports that
        // its msgstr is missing.
        finishEntry(true);
        return std::move(entries_);
    }

private:
    enum class Field { None, Context, Id, IdPlural, Str, StrPlural };

    [[noreturn]] void fail(const std::string& what) const
    {
        throw Failure(errInvalidCall, origin_ + ":" + std::to_string(lineNo_) + ": " + what);
    }

    void handle(std::string_view line)
    {
        if (line.empty()) {
            finishEntry(true);
        } else if (line.front() == '#') {
            // A comment belongs to the entry after it, so it closes the one before.
            finishEntry(true);
            // Comes after finishEntry, which clears fuzzy_: the flag is thus kept for the entry
            // that follows and not given to the one just closed. Obsolete entries, written behind
            // "#~", are skipped here like other comments.
            if (line.starts_with("#,") && hasFlag(line.substr(2), "fuzzy")) fuzzy_ = true;
        } else if (line.front() == '"') {
            // field_ is None after a blank line or a comment, so a continued text must follow its
            // keyword or another text line directly.
            if (field_ == Field::None) fail("text without a keyword before it");
            target() += quoted(line);
        } else {
            keyword(line);
        }
    }

    void keyword(std::string_view line)
    {
        // A quote ends the word too, so msgid"Start" is read like msgid "Start".
        const auto wordEnd = line.find_first_of(" \t\"");
        const std::string_view word = line.substr(0, wordEnd);
        const std::string_view rest = wordEnd == std::string_view::npos ? std::string_view() : line.substr(wordEnd);
        if (word == "msgctxt") {
            finishEntry(false);
            if (open_) fail("msgctxt inside an entry");
            open_ = true;
            current_.hasContext = true;
            field_ = Field::Context;
            // The text is parsed for its syntax and then dropped; of a context only hasContext is
            // kept.
            quoted(rest);
        } else if (word == "msgid") {
            // Stores a finished entry before it. After msgctxt nothing is finished yet, so the
            // entry stays open and this msgid joins it.
            finishEntry(false);
            if (open_ && field_ != Field::Context) fail("msgid without msgstr before it");
            open_ = true;
            current_.line = lineNo_;
            field_ = Field::Id;
            current_.key = quoted(rest);
        } else if (word == "msgid_plural") {
            if (field_ != Field::Id) fail("msgid_plural not after msgid");
            field_ = Field::IdPlural;
            plural_ = true;
            quoted(rest);
        } else if (word == "msgstr") {
            // After msgid_plural the field is IdPlural, so a plain msgstr is refused there and the
            // entry has to go on with msgstr[0].
            if (field_ != Field::Id) fail("msgstr not after msgid");
            field_ = Field::Str;
            haveText_ = true;
            current_.text = quoted(rest);
        } else if (word.starts_with("msgstr[")) {
            if (!plural_ || field_ == Field::Id || field_ == Field::Context) fail("msgstr[n] without msgid_plural");
            const bool first = word == "msgstr[0]";
            // msgstr[0] must be the first form and can come only once: directly after msgid_plural
            // first has to be true, after any other form it has to be false.
            if ((field_ == Field::IdPlural) != first) fail("plural forms must start with msgstr[0]");
            haveText_ = true;
            if (first) {
                field_ = Field::Str;
                current_.text = quoted(rest);
            } else {
                field_ = Field::StrPlural;
                quoted(rest);
            }
        } else {
            fail("unknown keyword '" + std::string(word) + "'");
        }
    }

    // Where a continued text goes; contexts and all plural forms but msgstr[0] are dropped.
    std::string& target()
    {
        switch (field_) {
        case Field::Id: return current_.key;
        case Field::Str: return current_.text;
        default: return scratch_;
        }
    }

    // Compares whole flags between commas: " c-format, fuzzy" gives "c-format", then "fuzzy", and
    // the second matches. A longer word that merely contains the flag does not.
    static bool hasFlag(std::string_view flags, std::string_view flag)
    {
        while (!flags.empty()) {
            const auto comma = flags.find(',');
            std::string_view f = trimTrailingBlanks(skipBlanks(flags.substr(0, comma)));
            if (f == flag) return true;
            if (comma == std::string_view::npos) break;
            flags.remove_prefix(comma + 1);
        }
        return false;
    }

    // One C-style string literal and nothing but blanks after it.
    std::string quoted(std::string_view s)
    {
        s = skipBlanks(s);
        if (s.empty() || s.front() != '"') fail("expected a quoted text");
        std::string out;
        std::size_t i = 1;
        for (;; ++i) {
            if (i >= s.size()) fail("text not closed by '\"'");
            const char c = s[i];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            // Steps onto the character after the backslash, so an escaped quote does not end the
            // text. A backslash at the very end leaves nothing to read and counts as an unclosed
            // text.
            if (++i >= s.size()) fail("text not closed by '\"'");
            switch (s[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\'': out += '\''; break;
            case '?': out += '?'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            // Octal and hexadecimal escapes end here as well.
            default: fail(std::string("unsupported escape '\\") + s[i] + "'");
            }
        }
        if (!skipBlanks(s.substr(i + 1)).empty()) fail("unexpected text after the closing '\"'");
        return out;
    }

    // Closes the open entry once it has its msgstr. atBoundary: a blank line, a comment or the
    // end, where an entry still waiting for its msgstr is an error.
    void finishEntry(bool atBoundary)
    {
        if (open_ && haveText_) {
            current_.fuzzy = fuzzy_;
            entries_.push_back(std::move(current_));
            // A moved-from entry has no defined content; the fresh one also resets hasContext and
            // the line for the next entry.
            current_ = PoEntry{};
            open_ = haveText_ = fuzzy_ = plural_ = false;
            field_ = Field::None;
        } else if (atBoundary) {
            // A comment or blank line between msgid and msgstr leads here.
            if (open_) fail("entry without msgstr");
            field_ = Field::None;
        }
    }

    std::string_view text_;
    const std::string& origin_;
    int lineNo_ = 0;
    std::vector<PoEntry> entries_;
    PoEntry current_;
    // Takes continued texts that nobody reads, so that target() can return a reference in every
    // case.
    std::string scratch_;
    Field field_ = Field::None;
    bool open_ = false;
    bool haveText_ = false;
    // Can be set before open_, since the flag line stands above its entry; it lasts until that
    // entry is stored.
    bool fuzzy_ = false;
    bool plural_ = false;
};

}  // namespace

std::vector<PoEntry> PoCatalogue::parseEntries(std::string_view poText, const std::string& origin)
{
    return PoParser(poText, origin).run();
}

std::map<std::string, std::string, std::less<>> PoCatalogue::parse(std::string_view poText, const std::string& origin)
{
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, int, std::less<>> seen;
    for (auto& e : parseEntries(poText, origin)) {
        // Skipped before the duplicate check, so the same msgid may appear once without and many
        // times with a context.
        if (e.hasContext) continue;
        if (const auto [it, added] = seen.emplace(e.key, e.line); !added)
            throw Failure(errInvalidCall, origin + ":" + std::to_string(e.line) + ": key '" + e.key
                                              + "' already given in line " + std::to_string(it->second));
        // The empty key is the header of a PO file. Fuzzy and untranslated entries are left out so
        // that lookups show the key instead.
        if (e.key.empty() || e.fuzzy || e.text.empty()) continue;
        texts.emplace(std::move(e.key), std::move(e.text));
    }
    return texts;
}

PoCatalogue::PoCatalogue(const fs::path& folder, const std::string& language) : language_(language)
{
    // No file is read for this name: texts_ stays empty, and both lookups return the key itself.
    if (language == kKeysLanguage) return;
    // The name becomes a file name inside folder, so it must not be empty or contain a path
    // separator.
    if (language.empty() || language.find_first_of("/\\") != std::string::npos || language == "..")
        throw Failure(errInvalidCall, "Invalid language name '" + language + "'");

    const fs::path file = folder / (language + ".po");
    std::string bytes;
    switch (detail::readWholeFile(file, bytes, limits::kCatalogue)) {
    case detail::ReadResult::Ok: break;
    case detail::ReadResult::Missing: throw Failure(errFileNotFound, "Language catalogue not found: " + file.string());
    case detail::ReadResult::NotRegular:
        throw Failure(errPathFileAccess, "Language catalogue is not a regular file: " + file.string());
    case detail::ReadResult::TooLarge:
        throw Failure(errFileTooLarge, "Language catalogue too large: " + file.string() + " (over " +
                                           limitText(limits::kCatalogue) + ")");
    case detail::ReadResult::Failed:
        throw Failure(errPathFileAccess, "Language catalogue cannot be read: " + file.string());
    }
    // Reached only after ReadResult::Ok. The path serves as origin, so a syntax error is reported
    // with file and line.
    texts_ = parse(bytes, file.string());
}

// For places that show the text without a value: it is cut at the first %1 and the blanks before
// that go too. "Node %1 failed" gives "Node"; "%1 nodes" would leave nothing, so the key is
// returned.
std::string PoCatalogue::GetLanguageString(std::string_view, std::string_view key)
{
    const auto it = texts_.find(key);
    if (it == texts_.end()) return std::string(key);
    const std::string_view text = it->second;
    const auto p = text.find(kPlaceholder);
    if (p == std::string_view::npos) return it->second;
    const std::string_view before = trimTrailingBlanks(text.substr(0, p));
    return before.empty() ? std::string(key) : std::string(before);
}

// Puts params in place of each %1: "%1 of %1" with "3" gives "3 of 3". The search goes on behind
// the placeholder in the catalogue's text, so a %1 inside params is not replaced again. For an
// unknown key the key comes back alone, without params.
std::string PoCatalogue::GetLanguageStringParams(std::string_view, std::string_view key, std::string_view params)
{
    const auto it = texts_.find(key);
    if (it == texts_.end()) return std::string(key);
    std::string out;
    std::string_view rest = it->second;
    for (auto p = rest.find(kPlaceholder); p != std::string_view::npos; p = rest.find(kPlaceholder)) {
        out.append(rest.substr(0, p)).append(params);
        rest.remove_prefix(p + kPlaceholder.size());
    }
    return out.append(rest);
}

void installLanguage(const PlatformSettings& settings)
{
    // The catalogue is built before setLanguageLibrary is called; if loading throws, the library
    // set earlier stays in use.
    setLanguageLibrary(std::make_shared<PoCatalogue>(settings.catalogues, settings.language));
}

}  // namespace quv::platform
