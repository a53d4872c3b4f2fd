#pragma once
// JSON pieces shared by the commands that print the circuit model.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "diagnosis/quvcircuit.h"
#include "script/modeljson.h"
#include "support/json.h"

namespace quv::cli {

// Keeps what the model reports through QuvClassError.
class EventRecorder : public QuvCircuitListener {
public:
    void QuvClassError(int16_t& ErrNo, int16_t& Index) override { events.emplace_back(ErrNo, Index); }
    std::vector<std::pair<int16_t, int16_t>> events;
};

using script::writeErrProt;
using script::writeRecordFields;

// A whole decimal number in the Integer range, or a usage error naming the option.
inline int16_t integerOption(const std::string& option, const std::string& text, int32_t min = std::numeric_limits<int16_t>::min())
{
    int32_t v = 0;
    const auto* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < min || v > std::numeric_limits<int16_t>::max())
        throw UsageError{option + " takes a whole number" + (min > 0 ? " from " + std::to_string(min) : std::string()) +
                         ", not '" + text + "'"};
    return static_cast<int16_t>(v);
}

}  // namespace quv::cli
