#pragma once
// Language texts by key. The language library itself lives outside the support layer; it is
// reached through this interface, installed once by the application at start.
#include <memory>
#include <string>
#include <string_view>

namespace quv {

class LanguageLibrary {
public:
    virtual ~LanguageLibrary() = default;
    // The text of key in the current language; the key itself when there is none.
    virtual std::string GetLanguageString(std::string_view module, std::string_view key) = 0;
    // The same with the parameters text filled in where the text asks for it.
    virtual std::string GetLanguageStringParams(std::string_view module, std::string_view key, std::string_view params) = 0;
};

// Installs the library every lookup goes to; nullptr removes it (lookups then fail).
void setLanguageLibrary(std::shared_ptr<LanguageLibrary> library);
std::shared_ptr<LanguageLibrary> languageLibrary();

// Looks Key up in module "QuvDiag". A "|" splits the key into name and parameters text at its
// first occurrence. Fails with 48 when no library is installed.
std::string GetDBString(std::string_view key);

}  // namespace quv
