/*
 * Turns the result and problem of a save into text: fixed names for tools, and messages fetched
 * through GetDBString for the operator. saveOutcomeText does not call saveReasonText; it appends
 * the reason already held in the outcome, so that field must be filled in beforehand.
 */
#include "config/saveoutcome.h"

#include "support/language.h"

namespace quv::config {

std::string_view saveResultName(SaveResult r) noexcept
{
    switch (r) {
    case SaveResult::NotRun: return "not-run";
    case SaveResult::Saved: return "saved";
    case SaveResult::Recreated: return "recreated";
    case SaveResult::PartlySaved: return "partly-saved";
    case SaveResult::NotSaved: return "not-saved";
    case SaveResult::NothingToSave: return "nothing-to-save";
    }
    // Reached only by a number outside the enumeration, such as 6 cast to SaveResult.
    return "unknown";
}

std::string saveReasonText(SaveProblem problem, const std::string& detail)
{
    switch (problem) {
    case SaveProblem::None: return {};
    case SaveProblem::NoPath: return GetDBString("QuvConfSaveNoPath");
    case SaveProblem::NoConfiguration: return GetDBString("QuvConfSaveNoConfig");
    case SaveProblem::NotAFile: return GetDBString("QuvConfSaveNotAFile");
    case SaveProblem::ReadOnly: return GetDBString("QuvConfSaveReadOnly");
    case SaveProblem::NoFolder: return GetDBString("QuvConfSaveNoFolder");
    case SaveProblem::FolderReadOnly: return GetDBString("QuvConfSaveFolderReadOnly");
    case SaveProblem::Unreadable: return GetDBString("QuvConfSaveUnreadable");
    case SaveProblem::NotReplaced: return GetDBString("QuvConfSaveNotReplaced");
    // The detail follows the key after a bar: "A/B" gives the request "QuvConfSaveLineBreak|A/B".
    // Only this problem and Failed use detail.
    case SaveProblem::LineBreak: return GetDBString("QuvConfSaveLineBreak|" + detail);
    case SaveProblem::Failed: return GetDBString("QuvConfSaveFailed|" + detail);
    }
    return {};
}

std::string saveOutcomeText(const SaveOutcome& o)
{
    switch (o.result) {
    case SaveResult::NotRun: return {};
    case SaveResult::Saved: return GetDBString("QuvConfSaved|" + o.path);
    case SaveResult::Recreated: return GetDBString("QuvConfSavedAnew|" + o.path);
    case SaveResult::NothingToSave: return GetDBString("QuvConfNothingToSave");
    // Both leave the switch for the shared error text below, so a partial save is worded as an
    // error too and only the reason tells the two apart.
    case SaveResult::PartlySaved:
    case SaveResult::NotSaved: break;
    }
    // The file first, then why: the row names both.
    std::string text = GetDBString("QuvConfSaveERR|" + o.path);
    text += " " + o.reason;
    return text;
}

}  // namespace quv::config
