#pragma once
// The language library substitute: gettext PO catalogues, one per language, msgid = key,
// msgstr = text, "%1" = the parameters text. The pseudo-language "keys" answers every key with
// the key itself.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/language.h"

namespace quv::platform {

// One entry of a PO file as written, before any entry is left out.
struct PoEntry {
    std::string key;         // msgid
    std::string text;        // msgstr; msgstr[0] of an entry with plural forms
    bool fuzzy = false;      // "#, fuzzy"
    bool hasContext = false; // msgctxt given; our keys have none, so such entries are not used
    int line = 0;            // line of the msgid
};

class PoCatalogue : public LanguageLibrary {
public:
    // Loads folder/<language>.po; "keys" loads nothing. A missing (53), unreadable (75) or
    // malformed (5) catalogue fails with a description naming the file.
    PoCatalogue(const std::filesystem::path& folder, const std::string& language);

    // The text of key; the key itself when there is none. A text written for parameters is
    // cut before its first "%1" ("Node %1:" reads "Node"), so one key serves both lookups.
    std::string GetLanguageString(std::string_view module, std::string_view key) override;
    // The text of key with every "%1" replaced by params; the key itself when there is none.
    std::string GetLanguageStringParams(std::string_view module, std::string_view key, std::string_view params) override;

    const std::string& language() const noexcept { return language_; }
    const std::map<std::string, std::string, std::less<>>& texts() const noexcept { return texts_; }

    // Every entry of PO text (UTF-8) in file order, the header included. origin names the text
    // in failures ("de.po:12: ...").
    static std::vector<PoEntry> parseEntries(std::string_view poText, const std::string& origin);
    // The texts by key: the header, fuzzy entries, entries with a context and entries with an
    // empty msgstr are left out. A key given twice fails.
    static std::map<std::string, std::string, std::less<>> parse(std::string_view poText, const std::string& origin);

private:
    std::string language_;
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace quv::platform
