// The field rule of the simulation file on its own, needing nothing but the standard library:
// the driver emulator links it too, so that both read a file into the same fields.
#include "diagnosis/simulationfields_p.h"
#include "diagnosis/simulationfile.h"

namespace quv {

std::vector<std::string> splitSimulationFields(std::string_view s, std::size_t maxFields)
{
    std::vector<std::string> fields;
    detail::forEachSimulationField(s, maxFields, [&](std::string_view f) { fields.emplace_back(f); });
    return fields;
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
    detail::forEachSimulationField(s, maxFields, [&](std::string_view f) { fields.push_back(f); });
}

}  // namespace quv
