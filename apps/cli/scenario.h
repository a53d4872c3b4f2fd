#pragma once
// Scenarios: a driver image that changes on a schedule, for replaying a cell's behaviour into a
// simulation file (play) and for capturing a live circuit (record). docs/scenarios.md is the
// format's contract.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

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

// The fields of a node's six values, in image order.
enum class NodeField : int { No = 0, A1 = 1, A2 = 2, B1 = 3, B2 = 4, Type = 5 };

struct ScenarioChange {
    enum class Kind { Image, Byte, Bit, Timeout, Restore, ErrProt, Header, End };
    Kind kind = Kind::End;
    ScenarioImage image;          // Image
    int32_t node = 0;             // Byte, Bit, Timeout, Restore: 1-based node number
    NodeField field = NodeField::No;
    int32_t value = 0;            // Byte: the new value; Bit: the bit number 0..7
    bool on = false;              // Bit
    std::vector<int32_t> bytes;   // ErrProt (up to six), Header (up to four)
};

// The changes that take effect at one moment, seconds after the start.
struct ScenarioStep {
    double at = 0;
    std::vector<ScenarioChange> changes;
};

struct Scenario {
    std::string title;
    std::vector<ScenarioStep> steps;  // in time order; a step holding only End ends a cycle
    // When a cycle ends: the time of its End, else that of its last step.
    double duration() const;
};

// Reads a scenario; a line that does not follow the format fails with 5 naming its number.
Scenario parseScenario(const std::string& text);
// The text of a scenario: every step an "at" line per change.
std::string formatScenario(const Scenario& s);

// Applies one change to image (a node beyond the image, or a field value that is no byte,
// fails with 5). Image replaces the whole image and keeps the title when the new one has none.
void applyChange(ScenarioImage& image, const ScenarioChange& change);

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
