/*
 * Looks up language texts through one process-wide library pointer, which setLanguageLibrary must
 * fill before GetDBString can succeed.
 */
#include "support/language.h"

#include "support/failure.h"

namespace quv {

namespace {
std::shared_ptr<LanguageLibrary>& slot()
{
    static std::shared_ptr<LanguageLibrary> library;
    return library;
}
constexpr std::string_view kModule = "QuvDiag";
}  // namespace

void setLanguageLibrary(std::shared_ptr<LanguageLibrary> library) { slot() = std::move(library); }
std::shared_ptr<LanguageLibrary> languageLibrary() { return slot(); }

std::string GetDBString(std::string_view key)
{
    // This copy shares ownership, so the library outlives the call even if it is replaced
    // meanwhile.
    const auto library = slot();
    if (!library) throw Failure(errDllLoad, "Error in loading DLL: no language library");
    const auto p = key.find('|');
    // "A|B|C" looks up "A" with parameters "B|C".
    if (p != std::string_view::npos)
        return library->GetLanguageStringParams(kModule, key.substr(0, p), key.substr(p + 1));
    return library->GetLanguageString(kModule, key);
}

}  // namespace quv
