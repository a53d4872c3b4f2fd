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
#include "diagnosis/quvglobal.h"
#include "support/json.h"

namespace quv::cli {

// Keeps what the model reports through QuvClassError.
class EventRecorder : public QuvCircuitListener {
public:
    void QuvClassError(int16_t& ErrNo, int16_t& Index) override { events.emplace_back(ErrNo, Index); }
    std::vector<std::pair<int16_t, int16_t>> events;
};

inline void writeErrProt(JsonWriter& w)
{
    w.key("ErrProt").beginArray();
    for (const uint8_t b : QuvGlobal().ErrProt) w.value(b);
    w.endArray();
}

// The six fields of a node record, as members of the open object.
inline void writeRecordFields(JsonWriter& w, const DiagData& d)
{
    w.key("NodeNo").value(d.NodeNo);
    w.key("InDataA1").value(d.InDataA1);
    w.key("InDataA2").value(d.InDataA2);
    w.key("InDataB1").value(d.InDataB1);
    w.key("InDataB2").value(d.InDataB2);
    w.key("ModType").value(d.ModType);
}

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
