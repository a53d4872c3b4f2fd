#pragma once
// The simulation file: a text replay of the driver image, read instead of the driver when
// simulating. Fields are separated by commas and/or line ends:
//   field 1   free text, ignored
//   field 2   text with "="; the number after the first "=" is the node count
//   field 3…  the image from position 0 on, one number (0 to 255) per field
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quv {

// GetInstallDir() & "\util\data.dat", evaluated now.
std::string defaultSimulationFile();

// Splits text into fields. A comma, a line end, or a comma followed by a line end ends a field;
// blanks around a field are dropped and empty lines give no field, while two commas enclose an
// empty one. A field that starts with a double quote runs to the closing quote (commas
// included) or, without one, to the line end; what follows the closing quote up to the next
// separator is dropped. Stops after maxFields fields.
std::vector<std::string> splitSimulationFields(std::string_view text, std::size_t maxFields = SIZE_MAX);
// The same fields as views into text (each field is a piece of it), new or into fields.
std::vector<std::string_view> splitSimulationFieldViews(std::string_view text, std::size_t maxFields = SIZE_MAX);
void splitSimulationFieldViews(std::string_view text, std::vector<std::string_view>& fields,
                               std::size_t maxFields = SIZE_MAX);

// The fields of the file at path (Windows or native). The file is read whole and closed before
// this returns; a missing file fails with 53.
std::vector<std::string> readSimulationFields(const std::string& path, std::size_t maxFields = SIZE_MAX);

// The whole number after the first "=" of field 2 (0 when there is none), rounded half to even.
// Fewer than two fields fail with 62, a count beyond the Integer range with 6.
int16_t simulationNodeCount(const std::vector<std::string>& fields);
// The same of field 2 alone.
int16_t simulationNodeCountOf(std::string_view field2);

// The node count of the simulation file at path, resp. of the default one. Failures reach the
// caller.
int16_t GetSimNodeCount(const std::string& path);
int16_t GetSimNodeCount();

}  // namespace quv
