#pragma once
// The configuration view: the settings of QUVDIAG.INI as a tree in which the operator edits the
// values in place (icon directory, state colours, the icon, labels, note and hide list of each
// node type of the circuit, robot names), moved through by the host (ChangeNode, EditNode) and
// saved by SaveConf. It also owns the focus handlers of the detail panel's grids and text box,
// the grid focus memory and the selection colour of grdGlobal, which hold in every view.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/configsaver.h"

namespace quv::control {
class DisplayContext;
}

namespace quv::config {

class ConfigView {
public:
    // Connects the tree's and the grids' handlers; ctx must outlive the view.
    explicit ConfigView(control::DisplayContext& ctx);
    ConfigView(const ConfigView&) = delete;
    ConfigView& operator=(const ConfigView&) = delete;

    // "NOTHING" builds the view, "CHANGETAB" moves the focus to the other grid, compared
    // without regard to letter case; anything else does nothing. Failures reach the caller;
    // polling, paused while the tree is built, is back as before first.
    void ShowConf(const std::string& SelectGrid);
    // Rebuilds the tree from the model's configuration and the robot names of the file.
    void SetConfTree();
    // The eleven entries of node type T (its ICON value).
    void SetConfNodeType(const std::string& T);
    // Moves the tree's selection: 1 up, -1 down. Failures are ignored.
    void ChangeNode(int16_t iChange);
    // Starts editing the selected entry when it has no children. Always false; failures reach
    // the caller.
    bool EditNode();
    // Writes the tree's values to the file and reads it again.
    void SaveConf() { saver_.SaveConf(); }
    // What the last SaveConf did; saveReporting() is true while it reports a failed save.
    const SaveOutcome& lastSave() const noexcept { return saver_.lastSave(); }
    bool saveReporting() const noexcept { return saver_.reporting(); }

    // Image of a colour value's text: the swatch of its leading number, 0 (none) outside 0..15.
    static int16_t swatchOf(const std::string& text);

    // 0 when grdGlobal last received the focus, 1 when grdNode did.
    int16_t gridFocus() const noexcept { return gridFocus_; }
    // The selected entry's text when the last label edit began.
    const std::string& editMemory() const noexcept { return editMemory_; }

    // Colours of grdGlobal's selection: light blue over grey (not relevant) text, else dark blue.
    static constexpr int32_t kGreyText = 0x808080;
    static constexpr int32_t kSelOverGrey = 0xFF8080;
    static constexpr int32_t kSelDefault = 0x800000;
    static constexpr int16_t kMaxRobots = 32;

private:
    // What the operator left expanded and selected, by entry key: a tree rebuilt by ShowConf
    // shows the same where it has the same entries.
    struct TreeState {
        std::vector<std::pair<std::string, bool>> expanded;  // key and state, in the tree's order
        std::string selected;
    };
    TreeState treeState() const;
    void restore(const TreeState& s);
    void keyDown(int16_t& KeyCode);
    void beforeLabelEdit();
    void afterLabelEdit(std::string& NewString);
    void enterGlobalCell();
    void walkUp(int32_t s);
    void walkDown(int32_t s);

    control::DisplayContext& ctx_;
    ConfigSaver saver_;
    int16_t gridFocus_ = 0;
    std::string editMemory_;
};

}  // namespace quv::config
