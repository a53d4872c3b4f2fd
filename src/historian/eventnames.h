#pragma once
// The names under which events are shown: inputs 1 to 12 as the state view names them, input 0
// (a display state that changed alone) and the circuit's events as the history panel names
// them, in the language of a catalogue. The historian stores numbers only, so that every reader
// shows its own language.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quv::historian {

class EventNames {
public:
    // text(key) gives the text of a catalogue key (the key itself when there is none).
    explicit EventNames(const std::function<std::string(const std::string& key)>& text);
    // In English, from the "en" catalogue of the folder; a key without a text there (or no
    // catalogue) is shown as the key.
    static EventNames english(const std::filesystem::path& catalogues);
    // In the language installed for the program (GetDBString).
    static EventNames current();

    // The name of input (-4 to 12); empty for a number that names nothing.
    const std::string& of(int16_t input) const;

private:
    static constexpr int16_t kLowest = -4;
    std::array<std::string, 17> names_;
};

}  // namespace quv::historian
