#pragma once
// The state view: the twelve input states of the marked node in the detail grid (name, value
// text), a lamp beside every row whose input keeps the node from being ready, the legend, and a
// description of the selected row. It also owns the detail grid's cell-change handler, which
// describes the current row in the state view and in the error view.
#include <cstdint>
#include <string>

#include "support/collection.h"

namespace quv::control {
class DisplayContext;
}

namespace quv::views {

class StateView {
public:
    // Connects the cell-change handler to grdGlobal.
    explicit StateView(control::DisplayContext& ctx);
    StateView(const StateView&) = delete;
    StateView& operator=(const StateView&) = delete;

    // Opens the view on the marked node (node 1 when none is marked). Failures reach the caller.
    void ShowState();
    // In the open view: shows the marked node's title, rows, values and description as opening
    // the view on it shows them; the panel and the focus stay. Failures reach the caller; the
    // view is the state view again either way.
    void showMarkedNode();
    // Rows and names of the grid for the marked node; a failing statement is skipped.
    void InitStateGrid();
    // Values, lamps and help texts of node NodeNr; a failing statement is logged and skipped.
    void SetState(int16_t NodeNr);
    // The two value texts of every state, in state order.
    Collection<Collection<std::string>> GetStateTexts() const;
    // Describes the current row. Failures reach the caller.
    void ShowHelpText();
    // The description of a grid without state rows: nothing to analyse, no value line.
    void describeNoState();
    // The detail grid's current cell changed.
    void grdGlobal_RowColChange();

    // The node whose rows the grid holds (the marked node when InitStateGrid ran).
    int16_t rowsNode() const noexcept { return rowsNode_; }

    // Help text of every grid row, item r for row r; rebuilt by every SetState.
    Collection<std::string> cStateHelp;

private:
    // The marked node's rows, values and description, as the view opens with them.
    void fillMarkedNode();
    void clearRowCache();
    std::string title() const;

    control::DisplayContext& ctx_;
    int16_t rowsNode_ = 0;
};

}  // namespace quv::views
