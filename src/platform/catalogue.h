#pragma once
// The language library substitute: gettext PO catalogues, one per language, msgid = key,
// msgstr = text, "%1" = the parameters text. The pseudo-language "keys" answers every key with
// the key itself.
#include <filesystem>
#include <map>
#include <string>

#include "support/language.h"

namespace quv::platform {

class PoCatalogue : public LanguageLibrary {
public:
    // Loads folder/<language>.po; "keys" loads nothing. A missing or malformed catalogue fails
    // with Failure naming the file.
    PoCatalogue(const std::filesystem::path& folder, const std::string& language);

    std::string GetLanguageString(std::string_view module, std::string_view key) override;
    std::string GetLanguageStringParams(std::string_view module, std::string_view key, std::string_view params) override;

    const std::map<std::string, std::string, std::less<>>& texts() const noexcept { return texts_; }

    // Parses PO text (UTF-8); entries with an empty msgstr or marked fuzzy are left out.
    static std::map<std::string, std::string, std::less<>> parse(const std::string& poText, const std::string& origin);

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace quv::platform
