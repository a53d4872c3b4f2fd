#include "config/configsaver.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "platform/inifile.h"
#include "platform/platform.h"
#include "platform/profileedit.h"
#include "support/failure.h"
#include "support/guarded.h"

namespace quv::config {

namespace {

// Parents whose value goes to the GLOBAL section under the parent's own key (letter case
// included: these are the keys as written).
constexpr std::array<std::string_view, 5> kGlobalKeys = {"IconPath", "ErrColor", "NRColor", "OkColor", "RobGroupColor"};
constexpr const char* kGlobal = "GLOBAL";
constexpr std::string_view kNodeTypePrefix = "NodeType";

// The file the model reads: the reader's kept answer for the path, checked by a stat of it and
// mapped again when nothing is there, so a save writes the file ReadConfDat then reads.
std::optional<std::filesystem::path> nativePath(const std::string& windowsPath)
{
    try {
        return platform::current().locate(windowsPath);
    } catch (const Failure&) {
        return std::nullopt;  // another drive: a file that cannot be written
    }
}

SaveProblem problemOf(platform::ProfileEdit::Problem p)
{
    using P = platform::ProfileEdit::Problem;
    switch (p) {
    case P::None: return SaveProblem::None;
    case P::NoPath: return SaveProblem::NoPath;
    case P::Missing: return SaveProblem::NoConfiguration;
    case P::NotAFile: return SaveProblem::NotAFile;
    case P::ReadOnly: return SaveProblem::ReadOnly;
    case P::NoFolder: return SaveProblem::NoFolder;
    case P::FolderReadOnly: return SaveProblem::FolderReadOnly;
    case P::Unreadable: return SaveProblem::Unreadable;
    case P::NotReplaced: return SaveProblem::NotReplaced;
    }
    return SaveProblem::NotReplaced;
}

// The reason in the display's language; a language library that fails leaves it empty rather
// than the save without its outcome.
std::string reasonOf(SaveProblem problem, const std::string& detail)
{
    try {
        return saveReasonText(problem, detail);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void ConfigSaver::noteShownTexts()
{
    const form::Tree& t = ctx_.form.trvConfQuv;
    shown_.clear();
    shown_.reserve(static_cast<std::size_t>(t.Count()));
    for (int32_t i = 1; i <= t.Count(); ++i) shown_.push_back({t.entry(i).Key, t.entry(i).Text});
}

bool ConfigSaver::unedited(int32_t i) const
{
    if (i < 1 || static_cast<std::size_t>(i) > shown_.size()) return false;
    const Shown& s = shown_[static_cast<std::size_t>(i - 1)];
    const form::TreeEntry& e = ctx_.form.trvConfQuv.entry(i);
    return s.key == e.Key && s.text == e.Text;
}

void ConfigSaver::SaveConf()
{
    last_ = {};
    try {
        save();
    } catch (const std::exception& e) {
        // The failure goes on to the host; the outcome says the same, unless the file was
        // already dealt with (a failing report or read comes after that).
        if (last_.result != SaveResult::NotRun) throw;
        last_.result = SaveResult::NotSaved;
        last_.problem = SaveProblem::Failed;
        last_.detail = asFailure(e).description();
        last_.reason = reasonOf(last_.problem, last_.detail);
        throw;
    }
}

std::vector<std::string> ConfigSaver::gather(platform::ProfileEdit& edit, bool& wrote, std::string& refused) const
{
    const form::Tree& t = ctx_.form.trvConfQuv;
    const std::vector<std::string> noFallback;
    const auto write = [&](int32_t i, const std::string& section, const std::string& key, const std::string& text,
                           const std::vector<std::string>& fallback) {
        wrote = true;
        const std::string value = QuvCircuit::valueToWrite(section, key, text);
        // An unedited key the reader finds in a section it falls back to is not missing either.
        const bool taken = unedited(i) ? edit.add(section, key, value, fallback) : edit.set(section, key, value);
        if (!taken && refused.empty()) refused = section + "/" + key;
    };

    // The entries with children, found in one pass rather than a count per entry.
    std::vector<bool> hasChildren(static_cast<std::size_t>(t.Count()) + 1, false);
    for (int32_t i = 1; i <= t.Count(); ++i) {
        const int32_t parent = t.entry(i).parent;
        if (parent >= 1 && parent <= t.Count()) hasChildren[static_cast<std::size_t>(parent)] = true;
    }

    std::vector<std::string> types;
    std::string typeSection;  // the section of the node type whose values come now
    std::vector<std::string> typeFallback;  // the sections its reader falls back to
    for (int32_t i = 1; i <= t.Count(); ++i) {
        if (hasChildren[static_cast<std::size_t>(i)]) continue;
        const form::TreeEntry& e = t.entry(i);
        if (e.parent == 0) continue;
        const form::TreeEntry& p = t.entry(e.parent);
        const std::string& K = p.Key;
        if (std::find(kGlobalKeys.begin(), kGlobalKeys.end(), K) != kGlobalKeys.end()) {
            write(i, kGlobal, K, e.Text, noFallback);
        } else if (K == "Robots") {
            const auto u = e.Key.find('_');
            write(i, "RoboName", u == std::string::npos ? std::string() : e.Key.substr(u + 1), e.Text, noFallback);
        } else if (const auto u = K.find('_'); u != std::string::npos) {
            // The node type's section is named after the type entry's text, its ICON value.
            const std::string& T = t.entry(p.parent).Text;
            if (typeSection.empty() || std::string_view(typeSection).substr(kNodeTypePrefix.size()) != T) {
                typeSection.assign(kNodeTypePrefix).append(T);
                typeFallback = QuvCircuit::fallbackSectionsOf(typeSection);
                if (std::find(types.begin(), types.end(), T) == types.end()) types.push_back(T);
            }
            write(i, typeSection, K.substr(0, u), e.Text, typeFallback);
        }
        // Otherwise an empty category under Root: nothing to write.
    }
    return types;
}

void ConfigSaver::reportIncomplete()
{
    int16_t index = kWriteFailedIndex;
    int16_t errNr = kErrWriteFailed;
    if (!ctx_.errorChannel) return;
    struct Reporting {
        bool& flag;
        explicit Reporting(bool& f) : flag(f) { flag = true; }
        ~Reporting() { flag = false; }
    } reporting(reporting_);
    ctx_.errorChannel->QuvDiagNode_SendError(index, errNr);
}

void ConfigSaver::save()
{
    QuvCircuit& c = ctx_.circuit();
    const auto file = nativePath(c.sIniFile());
    last_.path = file ? file->string() : c.sIniFile();
    platform::ProfileEdit edit(file.value_or(std::filesystem::path()));
    std::string refused;
    bool wrote = false;
    const std::vector<std::string> types = gather(edit, wrote, refused);

    // Should the file be gone, it is written anew only with everything the reader needs: the
    // model must hold a configuration read from the file, for every node type the tree shows.
    edit.setNewFile([&](platform::ProfileEdit& anew) {
        const bool whole = c.hasConfiguration() && std::all_of(types.begin(), types.end(), [&](const std::string& T) {
                               return !c.GetConfDataWhole("NODE", "ICON", T).empty();
                           });
        if (!whole) return false;
        // A key the model found missing stays missing, as it was in the file.
        const auto keep = [&](const std::string& section, const char* key, const std::string& text) {
            if (text != kMissingValue) anew.setInNewFile(section, key, QuvCircuit::valueToWrite(section, key, text));
        };
        keep(kGlobal, "ShowHideState", c.GetConfDataWhole("GLOBAL", "ShowHideState"));
        for (const std::string& T : types)
            keep(std::string(kNodeTypePrefix) + T, "VISSTATE", c.GetConfDataWhole("NODE", "VISSTATE", T));
        return true;
    });

    // One replacement for the whole save; a tree without values leaves the file alone.
    if (!wrote) {
        last_.result = SaveResult::NothingToSave;
    } else if (!edit.commit()) {
        last_.result = SaveResult::NotSaved;
        last_.problem = problemOf(edit.problem());
    } else if (!refused.empty()) {
        last_.result = SaveResult::PartlySaved;
        last_.problem = SaveProblem::LineBreak;
        last_.detail = refused;
    } else {
        last_.result = edit.created() ? SaveResult::Recreated : SaveResult::Saved;
    }
    last_.reason = reasonOf(last_.problem, last_.detail);
    if (last_.result == SaveResult::NotSaved || last_.result == SaveResult::PartlySaved) reportIncomplete();

    // A file the save left in place, with no report made in between (whose handler could touch
    // the file), is read again as the save found it, without a look of its own.
    struct stat seen {};
    std::optional<platform::IniReadBatch> asSaved;
    if (file && last_.result == SaveResult::Saved && edit.leftInPlace(seen)) asSaved.emplace(*file, seen);
    c.ReadConfDat();
}

}  // namespace quv::config
