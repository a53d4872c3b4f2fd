#pragma once
// Scenarios: a driver image that changes on a schedule, for replaying a cell's behaviour into a
// simulation file (play) and for capturing a live circuit (record). docs/scenarios.md is the
// format's contract.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plainarray.h"

namespace quv::cli {

// A driver image in the layout of the simulation file: a title line, the node count, then the
// values from image position 0 on (4 header values, 6 per node, 6 of the error protocol, and
// whatever follows).
struct ScenarioImage {
    std::string title;
    int32_t nodes = 0;
    std::vector<int32_t> values;

    // The text of a simulation file holding this image, one group of values per line.
    std::string toSimulationText() const;
};

// The same of an image given by its parts (an image of the scenario's, say, not copied).
std::string simulationText(const std::string& title, int32_t nodes, std::span<const int32_t> values);

// The fields of a node's six values, in image order.
enum class NodeField : uint8_t { No = 0, A1 = 1, A2 = 2, B1 = 3, B2 = 4, Type = 5 };

// One change of a step, small (a scenario of many megabytes holds millions of them): the values
// of an image, a protocol or a header lie in the scenario's values (Scenario::valuesOf).
struct ScenarioChange {
    enum class Kind : uint8_t { Image, Byte, Bit, Timeout, Restore, ErrProt, Header, End };
    Kind kind = Kind::End;
    NodeField field = NodeField::No;
    bool on = false;      // Bit
    int32_t node = 0;     // Byte, Bit, Timeout, Restore: 1-based node number; Image: the node count
    int32_t value = 0;    // Byte: the new value; Bit: the bit number 0..7
    uint32_t first = 0;   // Image, ErrProt (up to six), Header (up to four): where the values
    uint32_t count = 0;   // start in Scenario::values, and how many
};

// The changes that take effect at one moment, seconds after the start: changes first to
// first + count - 1 of the scenario's.
struct ScenarioStep {
    double at = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

// A scenario of many megabytes holds millions of steps and changes: they lie in arrays that
// grow without copying (plainarray.h), so that its memory stays near what it holds.
struct Scenario {
    std::string title;
    PlainArray<ScenarioStep> steps;      // in time order; a step holding only End ends a cycle
    PlainArray<ScenarioChange> changes;  // of every step, in order
    PlainArray<int32_t> values;          // of the images, protocols and headers, in order
    // When a cycle ends: the time of its End, else that of its last step.
    double duration() const;

    std::span<const ScenarioChange> changesOf(const ScenarioStep& step) const;
    std::span<const int32_t> valuesOf(const ScenarioChange& change) const;
    // An Image change's image (without a title).
    ScenarioImage imageOf(const ScenarioChange& change) const;

    // Adds change at time at: to the last step when it is at that time, else as a new step
    // (times must not go back); values are the change's values (Image, ErrProt, Header).
    void add(double at, ScenarioChange change, std::span<const int32_t> values = {});
    // The same for a change whose values (first, count) lie in values already.
    void place(double at, const ScenarioChange& change);
    void addImage(double at, const ScenarioImage& image);
};

// Reads a scenario; a line that does not follow the format fails with 5 naming its number.
Scenario parseScenario(std::string_view text);
// The same from a file (Windows or native path), read line by line so that it is never held
// whole: its memory is that of the scenario it holds. Failures to read it are readTextFile's.
Scenario readScenarioFile(const std::string& path);
// The text of a scenario: every step an "at" line per change.
std::string formatScenario(const Scenario& s);

// Applies one change of scenario to image (a node beyond the image, or a field value that is no
// byte, fails with 5). Image replaces the whole image and keeps the title.
void applyChange(ScenarioImage& image, const Scenario& scenario, const ScenarioChange& change);

// Reads a simulation file's text back into an image (fields as the display splits them).
ScenarioImage parseSimulationText(const std::string& text);

}  // namespace quv::cli

namespace quv::platform {
class Sleeper;
}

namespace quv::cli {

struct PlayOptions {
    int32_t cycles = 1;  // 0: for ever
    double speed = 1;    // schedule factor: 2 plays twice as fast
};

// Plays scenario into the simulation file target (a Windows or native path), pausing through
// sleeper between steps; one JSON line per image written. A first step without an image
// changes the image the file holds.
int runPlay(const Scenario& scenario, const std::string& target, const PlayOptions& options, platform::Sleeper& sleeper,
            std::ostream& out);

}  // namespace quv::cli

#include <functional>

namespace quv {
class QuvCircuit;
struct QuvNode;
template <class T>
class Collection;
}  // namespace quv

namespace quv::cli {

struct RecordOptions {
    bool sim = false;
    double seconds = 0;  // 0: until interrupted
    std::string title = "Recorded circuit";
    // The change history's CSV file (docs/history.md); empty: none.
    std::string historyFile;
};

// The image a read delivered: the model's header bytes, the records and the protocol, in the
// driver's layout (a timed-out node's number is the time-out marker again).
ScenarioImage imageOfRead(const QuvCircuit& circuit, const Collection<QuvNode>& nodes, const std::string& title);

// Polls circuit every 200 ms (pausing through sleeper, timing with now, in seconds) and writes
// every changed image as a step into scenario, one JSON line per step to out; the first read
// (made by start-up) counts when it was a change.
int runRecord(const RecordOptions& options, QuvCircuit& circuit, const Collection<QuvNode>& firstRead, int16_t firstResult,
              platform::Sleeper& sleeper, const std::function<double()>& now, std::ostream& scenario, std::ostream& out);

}  // namespace quv::cli
