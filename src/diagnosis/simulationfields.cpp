// The field rule of the simulation file on its own, needing nothing but the standard library:
// the driver emulator links it too, so that both read a file into the same fields.
#include "diagnosis/simulationfile.h"

namespace quv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Consumes one line end (CR LF, CR or LF) at i.
void skipLineEnd(std::string_view s, std::size_t& i)
{
    if (i < s.size() && s[i] == '\r') ++i;
    if (i < s.size() && s[i] == '\n') ++i;
}

}  // namespace

std::vector<std::string> splitSimulationFields(std::string_view s, std::size_t maxFields)
{
    const std::vector<std::string_view> views = splitSimulationFieldViews(s, maxFields);
    return {views.begin(), views.end()};
}

std::vector<std::string_view> splitSimulationFieldViews(std::string_view s, std::size_t maxFields)
{
    std::vector<std::string_view> fields;
    splitSimulationFieldViews(s, fields, maxFields);
    return fields;
}

void splitSimulationFieldViews(std::string_view s, std::vector<std::string_view>& fields, std::size_t maxFields)
{
    fields.clear();
    std::size_t i = 0;
    while (fields.size() < maxFields) {
        while (i < s.size() && isBlank(s[i])) ++i;
        if (i >= s.size()) break;
        if (isLineEnd(s[i])) {  // an empty line, or the rest of a line that ended in a comma
            skipLineEnd(s, i);
            continue;
        }
        std::string_view field;
        if (s[i] == '"') {
            const std::size_t start = ++i;
            while (i < s.size() && s[i] != '"' && !isLineEnd(s[i])) ++i;
            field = s.substr(start, i - start);
            if (i < s.size() && s[i] == '"') ++i;
            while (i < s.size() && s[i] != ',' && !isLineEnd(s[i])) ++i;
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ',' && !isLineEnd(s[i])) ++i;
            std::size_t end = i;
            while (end > start && isBlank(s[end - 1])) --end;
            field = s.substr(start, end - start);
        }
        fields.push_back(field);
        if (i < s.size() && s[i] == ',') {
            ++i;
            // A comma at the end of a line and the line end separate once.
            std::size_t j = i;
            while (j < s.size() && isBlank(s[j])) ++j;
            if (j < s.size() && isLineEnd(s[j])) {
                i = j;
                skipLineEnd(s, i);
            }
        } else {
            skipLineEnd(s, i);
        }
    }
}

}  // namespace quv
