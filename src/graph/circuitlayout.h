#pragma once
// The circuit view's layout: the grid and its serpentine numbering (SetView), the large and the
// compact layout (SetCircuit, SetCircuitCompact: one algorithm, two styles), the configuration
// of one node element (SetNodeConfig), the connection lines (SetLines), the neighbour links
// (SetNodeLinks) and the handler of the node elements' NewRobot event.
#include <cstdint>
#include <string>

#include "graph/layoutstyle.h"
#include "graph/nodegrid.h"

namespace quv::control {
class DisplayContext;
}
namespace quv::elements {
class QuvDiagNode;
}

namespace quv::graph {

// Rows, columns and the serpentine numbering of a circuit of n nodes. The numbering is empty
// when it could not be made (n <= 0).
struct ViewGrid {
    int16_t rows = 0;
    int16_t columns = 0;
    NodeGrid numbering;
};

class CircuitLayout {
public:
    // Circuits of more nodes are not laid out.
    static constexpr int16_t kMaxNodes = 32;
    // Above this many nodes the large view scrolls and start-up chooses the compact view.
    static constexpr int16_t kLargeViewNodes = 6;

    explicit CircuitLayout(control::DisplayContext& ctx) : ctx_(ctx) {}
    CircuitLayout(const CircuitLayout&) = delete;
    CircuitLayout& operator=(const CircuitLayout&) = delete;

    // The large view. True when it was built; false for a node count outside 1..32 or after a
    // failure (logged, QuvDiagError). Never fails.
    bool SetCircuit();
    // The compact view; the same contract.
    bool SetCircuitCompact();
    // Configures node element NodeNr (colours, icon files, labels, note, visible states) from
    // the model's configuration. Failures reach the caller; the result is always false.
    bool SetNodeConfig(int16_t NodeNr);

    // Grid size and numbering for n nodes; a failure (n <= 0) is reported ("QuvFatalERR" in the
    // error list, log, QuvDiagError) and leaves the numbering empty.
    ViewGrid SetView(int16_t n);
    // The ring of connection lines and the neighbour links of a laid-out grid. Failures reach
    // the caller.
    void SetLines(int16_t rows, int16_t columns);
    void SetNodeLinks(int16_t rows, int16_t columns);

    // A node element's marking was assigned: shows the robot group and the marked node's
    // number, and frames the elements of that group in their robot colour, the others in their
    // ready colour.
    void NewRobot(std::string& strRobo);

    const NodeGrid& iNodeGrid() const noexcept { return iNodeGrid_; }

    // The scroll-bar values the canvas position corresponds to (the scroll handlers keep them).
    int16_t hScrollPos = 0;
    int16_t vScrollPos = 0;

private:
    bool build(const LayoutStyle& style);
    bool layOut(const LayoutStyle& style);
    void operatingMode();
    void buildNode(const LayoutStyle& style, int16_t nr, int16_t row, int16_t column, double rowStep, double columnStep,
                   std::string& typeName);
    void robotGroups(int16_t n);
    void legend();
    elements::QuvDiagNode& node(int16_t i);

    control::DisplayContext& ctx_;
    NodeGrid iNodeGrid_;
};

}  // namespace quv::graph
