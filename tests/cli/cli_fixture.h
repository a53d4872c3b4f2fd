#pragma once
// Runs subcommands of quvdiag-cli in-process against a temporary installation whose language is
// "keys" (every text is its key).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "common/complete_configuration.h"
#include "common/temp_installation.h"
#include "diagnosis/quvglobal.h"
#include "platform/platform.h"
#include "support/language.h"

namespace quv::test {

struct Output {
    int rc = 0;
    std::vector<std::string> lines;
};

class CliTest : public ::testing::Test {
protected:
    static constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";

    CliTest() : previousLanguage_(languageLibrary())
    {
        resetQuvGlobal();
        platform::installLanguage(platform::current().settings());
    }
    ~CliTest() override
    {
        resetQuvGlobal();
        setLanguageLibrary(previousLanguage_);
    }

    Output run(int (*command)(const cli::Args&, std::ostream&), const cli::Args& args)
    {
        std::ostringstream out;
        Output r;
        r.rc = command(args, out);
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) r.lines.push_back(line);
        return r;
    }

    // A native file below the installation's folder with text as it is.
    std::string nativeFile(const std::string& name, std::string_view text)
    {
        const auto path = inst.root() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // A complete QUVDIAG.INI, for tests about something else than the configuration: without
    // it a start that lays the circuit out reports the missing file (7, -1).
    void configurationFile() { writeCompleteConfiguration(inst); }

    // Simulation-file text: a header, one line per node (number from 0, A1, A2, B1, B2, type)
    // and the protocol.
    static std::string simulationText(const std::vector<std::string>& nodes, const std::string& protocol = "0,0,0,0,0,0")
    {
        std::string text = "Test circuit\r\nNodes=" + std::to_string(nodes.size()) + "\r\n0,0,0,0\r\n";
        for (const auto& n : nodes) text += n + "\r\n";
        return text + protocol + "\r\n";
    }

    TempInstallation inst;

private:
    std::shared_ptr<LanguageLibrary> previousLanguage_;
};

}  // namespace quv::test
