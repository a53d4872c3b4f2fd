#include "config/configsaver.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "platform/inifile.h"

namespace quv::config {

namespace {

// Parents whose value goes to the GLOBAL section under the parent's own key (letter case
// included: these are the keys as written).
constexpr std::array<std::string_view, 5> kGlobalKeys = {"IconPath", "ErrColor", "NRColor", "OkColor", "RobGroupColor"};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void ConfigSaver::SaveConf()
{
    const form::Tree& t = ctx_.form.trvConfQuv;
    QuvCircuit& c = ctx_.circuit();
    const std::string& file = c.sIniFile();
    bool writeFailed = false;
    const auto write = [&](const std::string& section, const std::string& key, const std::string& text) {
        if (!WriteIniString(file, section, key, quoted(text))) writeFailed = true;
    };

    for (int32_t i = 1; i <= t.Count(); ++i) {
        if (t.childCount(i) > 0) continue;
        const form::TreeEntry& e = t.entry(i);
        if (e.parent == 0) continue;
        const form::TreeEntry& p = t.entry(e.parent);
        const std::string& K = p.Key;
        if (std::find(kGlobalKeys.begin(), kGlobalKeys.end(), K) != kGlobalKeys.end()) {
            write("GLOBAL", K, e.Text);
        } else if (K == "Robots") {
            const auto u = e.Key.find('_');
            write("RoboName", u == std::string::npos ? std::string() : e.Key.substr(u + 1), e.Text);
        } else if (const auto u = K.find('_'); u != std::string::npos) {
            // The node type's section is named after the type entry's text, its ICON value.
            write("NodeType" + t.entry(p.parent).Text, K.substr(0, u), e.Text);
        }
        // Otherwise an empty category under Root: nothing to write.
    }

    if (writeFailed) {
        int16_t index = kWriteFailedIndex;
        int16_t errNr = kErrWriteFailed;
        if (ctx_.errorChannel) ctx_.errorChannel->QuvDiagNode_SendError(index, errNr);
    }
    c.ReadConfDat();
}

}  // namespace quv::config
