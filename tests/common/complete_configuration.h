#pragma once
// A complete configuration file for tests whose subject is not the configuration: a start reads
// it without a report, so such a test sees only the reports and events of what it is about.
//
// GLOBAL carries every key, and each node-type section the reader knows carries every key with
// the ICON value the layout looks the type up by, so any circuit is covered. The hide lists are
// empty: every input state counts, as for a node type without settings.
#include <string>

#include "common/temp_installation.h"

namespace quv::test {

inline constexpr const char* kConfigurationFile = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";

inline std::string completeConfiguration()
{
    struct Type {
        const char* section;
        const char* icon;
        const char* label;
    };
    static constexpr Type kTypes[] = {
        {"TPX", "TPX", "Teach pendant"}, {"PWR", "PWR", "Power unit"},  {"XSB", "XSB", "Extension board"},
        {"IF", "IFB", "Interface board"}, {"OPT", "OPT", "Option module"}, {"GPB", "GPB", "Robot group"},
        {"CHK", "CHK", "Check module"},   {"DOOR1", "DOOR1", "Cell door"}, {"DOOR2", "DOOR2", "Service door"},
    };
    std::string text =
        "[GLOBAL]\r\nOkColor=3\r\nErrColor=2\r\nNRColor=5\r\nRobGroupColor=7\r\nIconPath=DOVPATH\\Roboter\\Icons\r\n"
        "ShowHideState=FALSE\r\n";
    for (const Type& t : kTypes) {
        text += std::string("\r\n[NodeType") + t.section + "]\r\nICON=" + t.icon + "\r\nLABEL1=" + t.label + "\r\nLABEL2=" +
                t.icon + "\r\nNOTE=Note on " + t.icon + "\r\nHIDE=\r\nVISSTATE=EN\r\n";
    }
    return text;
}

// Writes the complete configuration file into the installation.
inline void writeCompleteConfiguration(const TempInstallation& inst) { inst.writeFile(kConfigurationFile, completeConfiguration()); }

}  // namespace quv::test
