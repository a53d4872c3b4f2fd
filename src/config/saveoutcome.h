#pragma once
// What the last SaveConf did: saved or not, the file, and why not. Kept beside the save's own
// results (the file, the report through the error channel, the new read) and never fed back
// into them; a host shows it, for instance in its status line, after the call.
#include <cstdint>
#include <string>
#include <string_view>

namespace quv::config {

// The numbers are kept: hosts and tools store and compare them.
enum class SaveResult : int16_t {
    NotRun = 0,         // no SaveConf yet
    Saved = 1,          // the file holds every value the tree shows (unchanged bytes are not rewritten)
    Recreated = 2,      // the file was missing: it was written anew with the whole configuration
    PartlySaved = 3,    // values that cannot be one line of the file were left out; the others are in
    NotSaved = 4,       // nothing was written
    NothingToSave = 5,  // the tree holds no values (the configuration view was not built)
};

// Why a save is not complete. 1 to 8 are the profile edit's problems (platform/profileedit.h).
enum class SaveProblem : int16_t {
    None = 0,
    NoPath = 1,           // the file's path names no file of this computer
    NoConfiguration = 2,  // the file is missing and the model holds no configuration to write anew
    NotAFile = 3,         // the name is taken by a folder, a device or the like
    ReadOnly = 4,         // the file is read-only
    NoFolder = 5,         // its folder does not exist
    FolderReadOnly = 6,   // its folder is read-only
    Unreadable = 7,       // the file cannot be read
    NotReplaced = 8,      // the new file could not be written or put in place
    LineBreak = 9,        // a value holds a line break (detail: its section and key)
    Failed = 10,          // a failure ended the save before the file was touched (detail: its description)
};

struct SaveOutcome {
    SaveResult result = SaveResult::NotRun;
    SaveProblem problem = SaveProblem::None;
    // The native path of the file; the configured (Windows) path when it has none.
    std::string path;
    // LineBreak: "Section/Key" of the first value left out; Failed: the failure's description.
    std::string detail;
    // Why the save is not complete, in the display's language; empty when it is.
    std::string reason;

    bool saved() const noexcept { return result == SaveResult::Saved || result == SaveResult::Recreated; }
};

// A stable lower-case name per result ("saved", "recreated", ...), for tools.
std::string_view saveResultName(SaveResult r) noexcept;
// The reason of a problem in the display's language; empty for None.
std::string saveReasonText(SaveProblem problem, const std::string& detail);
// One line saying what the save did, where, or why not, in the display's language: for a
// status line, and (for a save that is not complete) the row of the error list.
std::string saveOutcomeText(const SaveOutcome& o);

}  // namespace quv::config
