/*
 * Reads the simulation file as text, splits it into fields and takes the node count from the
 * second; the path overloads go through the vector one, and all end in simulationNodeCountOf.
 */
#include "diagnosis/simulationfile.h"

#include "platform/registry.h"
#include "platform/textfile.h"
#include "support/basic.h"
#include "support/failure.h"

namespace quv {

std::string defaultSimulationFile() { return GetInstallDir() + "\\util\\data.dat"; }

std::vector<std::string> readSimulationFields(const std::string& path, std::size_t maxFields)
{
    // maxFields bounds only the splitting: the text is read whole first, even when two fields are
    // wanted.
    return splitSimulationFields(platform::readTextFile(path, platform::limits::kSimulation), maxFields);
}

int16_t simulationNodeCount(const std::vector<std::string>& fields)
{
    // Keeps the access to fields[1] within the vector.
    if (fields.size() < 2) throw Failure(errInputPastEnd);
    return simulationNodeCountOf(fields[1]);
}

int16_t simulationNodeCountOf(std::string_view f)
{
    const auto eq = f.find('=');
    if (eq == std::string_view::npos) return 0;
    // For "N=2.5" the text after "=" is "2.5", which gives 2; "N=3.5" gives 4.
    return CInt(Val(f.substr(eq + 1)));
}

// Only the first two fields matter here; the poll that follows reads the image itself.
int16_t GetSimNodeCount(const std::string& path) { return simulationNodeCount(readSimulationFields(path, 2)); }

int16_t GetSimNodeCount() { return GetSimNodeCount(defaultSimulationFile()); }

}  // namespace quv
