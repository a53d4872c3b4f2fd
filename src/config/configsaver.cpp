#include "config/configsaver.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "platform/platform.h"
#include "platform/profileedit.h"
#include "support/failure.h"

namespace quv::config {

namespace {

// Parents whose value goes to the GLOBAL section under the parent's own key (letter case
// included: these are the keys as written).
constexpr std::array<std::string_view, 5> kGlobalKeys = {"IconPath", "ErrColor", "NRColor", "OkColor", "RobGroupColor"};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::optional<std::filesystem::path> nativePath(const std::string& windowsPath)
{
    try {
        return platform::current().mapPath(windowsPath);
    } catch (const Failure&) {
        return std::nullopt;  // another drive: a file that cannot be written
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
    const form::Tree& t = ctx_.form.trvConfQuv;
    QuvCircuit& c = ctx_.circuit();
    const auto file = nativePath(c.sIniFile());
    platform::ProfileEdit edit(file.value_or(std::filesystem::path()));
    bool writeFailed = false;
    bool wrote = false;
    const auto write = [&](int32_t i, const std::string& section, const std::string& key, const std::string& text) {
        wrote = true;
        // An unedited key the reader finds in a section it falls back to is not missing either.
        const bool taken = unedited(i) ? edit.add(section, key, quoted(text), QuvCircuit::fallbackSectionsOf(section))
                                       : edit.set(section, key, quoted(text));
        if (!taken) writeFailed = true;
    };

    for (int32_t i = 1; i <= t.Count(); ++i) {
        if (t.childCount(i) > 0) continue;
        const form::TreeEntry& e = t.entry(i);
        if (e.parent == 0) continue;
        const form::TreeEntry& p = t.entry(e.parent);
        const std::string& K = p.Key;
        if (std::find(kGlobalKeys.begin(), kGlobalKeys.end(), K) != kGlobalKeys.end()) {
            write(i, "GLOBAL", K, e.Text);
        } else if (K == "Robots") {
            const auto u = e.Key.find('_');
            write(i, "RoboName", u == std::string::npos ? std::string() : e.Key.substr(u + 1), e.Text);
        } else if (const auto u = K.find('_'); u != std::string::npos) {
            // The node type's section is named after the type entry's text, its ICON value.
            write(i, "NodeType" + t.entry(p.parent).Text, K.substr(0, u), e.Text);
        }
        // Otherwise an empty category under Root: nothing to write.
    }
    // One replacement for the whole save; a tree without values leaves the file alone.
    if (wrote && !edit.commit()) writeFailed = true;

    if (writeFailed) {
        int16_t index = kWriteFailedIndex;
        int16_t errNr = kErrWriteFailed;
        if (ctx_.errorChannel) ctx_.errorChannel->QuvDiagNode_SendError(index, errNr);
    }
    c.ReadConfDat();
}

}  // namespace quv::config
