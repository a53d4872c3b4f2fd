#pragma once
// The common ground of the diagnosis tests: a temporary installation, a language library that
// echoes its keys, fresh process-wide flags, and access to the log messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/temp_installation.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "support/language.h"

namespace quv::test {

// "T(key)" for every key, so tests see that a text went through the lookup.
class EchoLanguage : public LanguageLibrary {
public:
    std::string GetLanguageString(std::string_view, std::string_view key) override { return "T(" + std::string(key) + ")"; }
    std::string GetLanguageStringParams(std::string_view, std::string_view key, std::string_view params) override
    {
        return "T(" + std::string(key) + "|" + std::string(params) + ")";
    }
};

using Event = std::pair<int16_t, int16_t>;

// How many descriptors of this process are open on file (Linux: /proc/self/fd).
inline int openDescriptorsOn(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    int n = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code e;
        const fs::path link = fs::read_symlink(fd.path(), e);
        if (!e && link == target) ++n;
    }
    return n;
}

class RecordingListener : public QuvCircuitListener {
public:
    void QuvClassError(int16_t& ErrNo, int16_t& Index) override { events.emplace_back(ErrNo, Index); }
    std::vector<Event> events;
};

class DiagnosisTest : public ::testing::Test {
protected:
    DiagnosisTest() : previousLanguage_(languageLibrary())
    {
        resetQuvGlobal();
        setLanguageLibrary(std::make_shared<EchoLanguage>());
    }
    ~DiagnosisTest() override
    {
        resetQuvGlobal();
        setLanguageLibrary(previousLanguage_);
    }

    // Logging as start-up switches it on: the file exists and the flag is set.
    void logOn()
    {
        inst.createLogFile();
        QuvGlobal().bLogOn = true;
    }

    // The messages of the entry lines ("time : message"), in order; date lines are skipped.
    std::vector<std::string> logMessages() const
    {
        std::vector<std::string> messages;
        std::istringstream in(inst.logText());
        for (std::string line; std::getline(in, line);) {
            const auto p = line.find(" : ");
            if (p != std::string::npos) messages.push_back(line.substr(p + 3));
        }
        return messages;
    }

    // How many entry lines carry exactly message.
    std::size_t logCount(std::string_view message) const
    {
        std::size_t n = 0;
        for (const auto& m : logMessages()) n += m == message;
        return n;
    }

    TempInstallation inst;

private:
    std::shared_ptr<LanguageLibrary> previousLanguage_;
};

}  // namespace quv::test
