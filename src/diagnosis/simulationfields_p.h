#pragma once
// The field rule of the simulation file (simulationfile.h, splitSimulationFields) as one loop
// that hands each field to its caller as it finds it, for readers that take the fields as they
// come instead of collecting them first.
#include <cstddef>
#include <string_view>

namespace quv::detail {

inline bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isFieldLineEnd(char c) { return c == '\r' || c == '\n'; }

// Consumes one line end (CR LF, CR or LF) at i.
inline void skipFieldLineEnd(std::string_view s, std::size_t& i)
{
    if (i < s.size() && s[i] == '\r') ++i;
    if (i < s.size() && s[i] == '\n') ++i;
}

// Calls field(view) for each field of s, at most maxFields of them.
template <class Field>
void forEachSimulationField(std::string_view s, std::size_t maxFields, Field&& field)
{
    std::size_t i = 0;
    for (std::size_t count = 0; count < maxFields;) {
        while (i < s.size() && isFieldBlank(s[i])) ++i;
        if (i >= s.size()) break;
        if (isFieldLineEnd(s[i])) {  // an empty line, or the rest of a line that ended in a comma
            skipFieldLineEnd(s, i);
            continue;
        }
        std::string_view f;
        if (s[i] == '"') {
            const std::size_t start = ++i;
            while (i < s.size() && s[i] != '"' && !isFieldLineEnd(s[i])) ++i;
            f = s.substr(start, i - start);
            if (i < s.size() && s[i] == '"') ++i;
            while (i < s.size() && s[i] != ',' && !isFieldLineEnd(s[i])) ++i;
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ',' && !isFieldLineEnd(s[i])) ++i;
            std::size_t end = i;
            while (end > start && isFieldBlank(s[end - 1])) --end;
            f = s.substr(start, end - start);
        }
        field(f);
        ++count;
        if (i < s.size() && s[i] == ',') {
            ++i;
            // A comma at the end of a line and the line end separate once.
            std::size_t j = i;
            while (j < s.size() && isFieldBlank(s[j])) ++j;
            if (j < s.size() && isFieldLineEnd(s[j])) {
                i = j;
                skipFieldLineEnd(s, i);
            }
        } else {
            skipFieldLineEnd(s, i);
        }
    }
}

}  // namespace quv::detail
