// quvdiag-cli: headless tools on the diagnosis core.
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "commands.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "support/failure.h"

namespace {

const char* kUsage =
    "usage: quvdiag-cli [--config FILE] [--lang L] COMMAND [ARGS]\n"
    "commands:\n"
    "  text KEY                         the language text of KEY\n"
    "  ini-get FILE SECTION KEY         {\"found\":..,\"value\":..}\n"
    "  ini-set FILE SECTION KEY VALUE   {\"ok\":..}\n"
    "  platform                         the platform settings in use\n"
    "  poll [--sim] [--count N]         poll the circuit, one JSON line per read\n"
    "  eval IMAGE [options]             evaluate a driver image file\n"
    "  describe TEXT [--errprot B,..]   the description lines of an error row text\n"
    "  script FILE|-                    run host operations on a headless control\n"
    "  play SCENARIO [--to FILE] [--loop | --cycles N] [--speed F]\n"
    "                                   replay a scenario into the simulation file\n"
    "  record [--sim] [--for SECONDS] OUT\n"
    "                                   record every changed image of the circuit as a scenario\n"
#ifdef QUVDIAG_WITH_MQTT
    "  publish [--sim] [--for SECONDS] [--sparkplug]\n"
    "                                   poll the circuit and publish every read over MQTT\n"
    "                                   (--sparkplug: also as a Sparkplug B edge node)\n"
    "  watch [--for SECONDS] [--summary SECONDS]\n"
    "                                   one JSON line per change of a cell over MQTT, the plant on request\n"
#endif
    ;

using Command = int (*)(const quv::cli::Args&, std::ostream&);

}  // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> config;
    std::optional<std::string> lang;
    quv::cli::Args rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--config" || a == "--lang") && i + 1 < argc) {
            if (a == "--config") {
                config = argv[++i];
                // A driver library finds its own settings (the emulator's scenario) through the
                // environment, so the settings file named here must reach it that way too.
                setenv(quv::platform::kSettingsVariable, config->c_str(), 1);
            } else {
                lang = argv[++i];
            }
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::map<std::string, Command> commands = {
        {"text", quv::cli::cmdText},       {"ini-get", quv::cli::cmdIniGet}, {"ini-set", quv::cli::cmdIniSet},
        {"platform", quv::cli::cmdPlatform}, {"poll", quv::cli::cmdPoll},    {"eval", quv::cli::cmdEval},
        {"describe", quv::cli::cmdDescribe},
        {"script", quv::cli::cmdScript},   {"play", quv::cli::cmdPlay},
        {"record", quv::cli::cmdRecord},
    };
#ifdef QUVDIAG_WITH_MQTT
    commands.emplace("publish", quv::cli::cmdPublish);
    commands.emplace("watch", quv::cli::cmdWatch);
#endif
    const auto it = commands.find(rest.front());
    if (it == commands.end()) {
        std::cerr << "quvdiag-cli: unknown command '" << rest.front() << "'\n" << kUsage;
        return 2;
    }
    try {
        auto settings = quv::platform::loadPlatformSettings(config);
        for (const auto& w : settings.warnings) std::cerr << "quvdiag-cli: warning: " << w << "\n";
        if (lang) settings.language = *lang;
        quv::platform::installLanguage(settings);
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
        rest.erase(rest.begin());
        return it->second(rest, std::cout);
    } catch (const quv::cli::UsageError& e) {
        std::cerr << "quvdiag-cli: " << e.message << "\n" << kUsage;
        return 2;
    } catch (const quv::Failure& f) {
        std::cerr << "quvdiag-cli: " << f.description() << " (" << f.number() << ")\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "quvdiag-cli: " << e.what() << "\n";
        return 1;
    }
}
