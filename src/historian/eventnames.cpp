/*
 * Builds a table of event names once, from a function that maps catalogue keys to texts, and
 * answers lookups from it. english and current differ in that function alone, and both fall back
 * to the key.
 */
#include "historian/eventnames.h"

#include "diagnosis/nodestates.h"
#include "historian/storedevent.h"
#include "platform/catalogue.h"
#include "support/language.h"

namespace quv::historian {

EventNames::EventNames(const std::function<std::string(const std::string& key)>& text)
{
    const auto set = [&](int16_t input, const std::string& key) {
        // Shifts the input to an index from 0: -4 goes to 0, 0 to 4 and 12 to 16.
        names_[static_cast<std::size_t>(input - kLowest)] = text(key);
    };
    for (int16_t i = 1; i <= kInputStateCount; ++i) set(i, std::string(kStateNameKeys[static_cast<std::size_t>(i)]));
    set(0, "QuvDiagHistDisplayState");
    set(history::kInputProtocol, "QuvDiagHistProtocol");
    set(history::kInputLive, "QuvDiagHistLive");
    set(kInputPresence, "QuvHistorianPresence");
    set(kInputFirstOut, "QuvHistorianFirstOut");
}

EventNames EventNames::english(const std::filesystem::path& catalogues)
{
    // Stays null when the catalogue can't be loaded; the names are then the keys.
    std::shared_ptr<platform::PoCatalogue> en;
    try {
        en = std::make_shared<platform::PoCatalogue>(catalogues, "en");
    } catch (...) {
    }
    return EventNames([&](const std::string& key) { return en ? en->GetLanguageString("QuvDiag", key) : key; });
}

EventNames EventNames::current()
{
    return EventNames([](const std::string& key) {
        try {
            return GetDBString(key);
        } catch (...) {
            return key;
        }
    });
}

const std::string& EventNames::of(int16_t input) const
{
    static const std::string none;
    // Computed as int, so -5 gives -1 and 13 gives 17, both outside the table and answered with
    // the empty name.
    const int index = input - kLowest;
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(index)] : none;
}

}  // namespace quv::historian
