#pragma once
// Saving the configuration: every value entry of the configuration tree (the entries without
// children, in the tree's order) is written, enclosed in double quotes, to the section and key
// its parent names; then the file is read again into the model.
//
// A save keeps what it did not change: a value entry whose text is still the one the tree was
// built with was not edited, and its key keeps its line byte for byte; only a key the file
// lacks is added with the entry's text. An edited text is written whole, as entered, so that it
// reads back as entered: the engine's reader removes the enclosing pair of quotes and nothing
// else, and for the keys whose first double quote the model's reader drops (labels, note, hide
// list) a text holding one is written with one more in front (QuvCircuit::valueToWrite); a text
// without double quotes gets nothing but the enclosing pair.
//
// A file that has disappeared since it was read is written anew with the whole configuration
// the model holds: the tree's values and the keys the tree does not show (ShowHideState, each
// node type's VISSTATE). A model that never read the file holds no whole configuration; then
// nothing is written. The profile edit decides this on what it finds at the moment it writes.
//
// All writes of a save go through one platform::ProfileEdit: the file is replaced once, so a
// save cut off at any moment leaves the file before the save or after it, never a mix.
#include <cstdint>
#include <string>
#include <vector>

#include "config/saveoutcome.h"

namespace quv::control {
class DisplayContext;
}

namespace quv::platform {
class ProfileEdit;
}

namespace quv::config {

class ConfigSaver {
public:
    explicit ConfigSaver(control::DisplayContext& ctx) : ctx_(ctx) {}

    // A write that cannot be made (a text with a line break, a file or folder that cannot be
    // written, a missing file that cannot be written whole) does not stop the run; one report
    // (error 10, index 101) follows through the error channel, and the file is read again.
    // Other failures reach the caller before the file is touched, and the file is then not read
    // again. lastSave() tells what the save did either way.
    void SaveConf();

    // What the last SaveConf did (result NotRun before the first).
    const SaveOutcome& lastSave() const noexcept { return last_; }
    // True only while SaveConf reports its failed writes: the error channel then names the
    // file and the reason from lastSave().
    bool reporting() const noexcept { return reporting_; }

    // Remembers the text of every entry as the tree shows it now. The view calls it when it has
    // built the tree (and when it clears it, so that a tree left half built counts as edited).
    void noteShownTexts();

    static constexpr int16_t kErrWriteFailed = 10;
    static constexpr int16_t kWriteFailedIndex = 101;

private:
    struct Shown {
        std::string key;
        std::string text;
    };
    void save();
    // Hands every value entry of the tree to edit, to the section and key its parent names, and
    // gives the node types the tree shows. wrote: whether there was a value at all; refused: the
    // first value that cannot be written, "Section/Key".
    std::vector<std::string> gather(platform::ProfileEdit& edit, bool& wrote, std::string& refused) const;
    // The report (10, 101) of a save that is not complete, through the error channel.
    void reportIncomplete();
    // Whether entry i still shows the text it was built with.
    bool unedited(int32_t i) const;

    control::DisplayContext& ctx_;
    std::vector<Shown> shown_;  // by entry number - 1
    SaveOutcome last_;
    bool reporting_ = false;
};

}  // namespace quv::config
