#pragma once
// The operator program's command line: its options, what they mean and what is wrong with
// them. Parsing only looks; nothing is started and nothing of the process is changed.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hostoptions.h"

namespace quv::host {

struct HostCommandLine {
    std::optional<std::filesystem::path> config;
    std::optional<std::string> lang;
    std::optional<std::string> script;
    std::optional<std::string> snapshot;
    HostOptions host;
    std::optional<std::filesystem::path> vncPasswordFile;
    bool vncControl = false;
    bool glyphs = false;
    bool publish = false;
    bool sparkplug = false;  // with publish: also as a Sparkplug B edge node
    bool watch = false;
    std::optional<std::string> cell;
    // What goes to Qt: the program's name, then Qt's own options.
    std::vector<std::string> qtArguments;
    bool platformGiven = false;  // -platform among them
};

// The command line of args (args[0] the program); an exit code when there is nothing to run:
// 0 after --help (the usage on out), 2 for wrong usage (the message and the usage on err), 1
// for an option this build cannot serve.
std::variant<HostCommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quv::host
