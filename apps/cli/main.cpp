// quvdiag-cli: headless tools on the diagnosis core.
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "quvdiag_version.h"
#include "support/failure.h"

namespace {

// Adjacent literals join into one text, so the conditional parts drop out with their commands. A
// new command needs a line here as well as an entry in main's table.
const char* kUsage =
    "Usage: quvdiag-cli [OPTION]... COMMAND [ARGS]...\n"
    "  or:  quvdiag-cli --help | --version\n"
    "Headless tools on the QuvDiag core: texts, INI values, the circuit model, scripts of host operations.\n"
    "\n"
    "Commands:\n"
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
#ifdef QUVDIAG_WITH_HISTORIAN
    "  historian [--db URL] [--for SECONDS]\n"
    "                                   keep every change of the plant's cells in a database\n"
    "  history [--db URL] [top] [--cell C] [--node N] [--since T] [--until T] [--format csv|json]\n"
    "                                   the changes kept, in time order, or the inputs that dropped most\n"
#endif
    "\n"
    "Options:\n"
    "  --config FILE                    the platform settings file (else $QUVDIAG_CONFIG, else\n"
    "                                   /etc/quvdiag/quvdiag.conf)\n"
    "  --lang L                         the language of texts (de, en, keys)\n"
    "  -h, --help                       this text\n"
    "  --version                        the program's name and version\n"
    "\n"
    "Options go before or after the command. A value follows its option or is joined to it with\n"
    "'=' (--config=FILE, --count=3); after '--' every argument is taken as it is.\n"
    "\n"
    "Exit status: 0 done, 1 a failure (said on standard error), 2 wrong usage.\n";

using Command = int (*)(const quv::cli::Args&, std::ostream&);

// What the command line asks for: the global options, the command and its arguments, or an
// exit at once (help, version, wrong usage).
struct CommandLine {
    // Unset when --config was not given, which leaves the choice of file to loadPlatformSettings.
    std::optional<std::filesystem::path> config;
    std::optional<std::string> lang;
    quv::cli::Args rest;  // the command and its arguments
    // When set, main returns this status at once and the other members may be incomplete.
    std::optional<int> exitNow;
};

// Returns the status instead of exiting, so parse can store it in exitNow and main can return it
// directly.
int usageError(const std::string& message)
{
    std::cerr << "quvdiag-cli: " << message << "\n" << kUsage;
    return 2;
}

// "--name=value" as the two words "--name" "value"; anything else as it is.
std::vector<std::string> splitJoinedValue(const std::string& a)
{
    // Only the first '=' splits, so a value may hold more of them: "--db=a?b=c" gives "--db" and
    // "a?b=c". Words with a single dash and "--=x", which has no name, stay whole.
    const auto eq = a.find('=');
    if (!a.starts_with("--") || eq == std::string::npos || eq == 2) return {a};
    return {a.substr(0, eq), a.substr(eq + 1)};
}

// Works in two passes: the first splits joined values and answers help and version, the second
// takes out the global options wherever they stand. "poll --count=3 --lang en" becomes the words
// poll, --count, 3, --lang, en, then lang "en" and rest poll, --count, 3.
CommandLine parse(int argc, char** argv)
{
    CommandLine c;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // These arguments skip words altogether, so they are neither split at '=' nor searched for
        // --config, --lang or --help.
        if (optionsEnded) {
            c.rest.push_back(a);
            continue;
        }
        for (const std::string& w : splitJoinedValue(a)) words.push_back(w);
        // Tested on the argument as typed and before the second pass, so help wins over a missing
        // option value: "--config --help" prints the help and ends with 0.
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            c.exitNow = 0;
            return c;
        }
        if (a == "--version") {
            std::cout << "quvdiag-cli " << QUVDIAG_VERSION_STRING << "\n";
            c.exitNow = 0;
            return c;
        }
    }
    quv::cli::Args args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Other options are passed on unjudged; the command itself decides whether it knows them.
        if (w != "--config" && w != "--lang") {
            args.push_back(w);
            continue;
        }
        // A value after "--" does not count, as it never entered words. "--lang=" does pass, with
        // an empty value.
        if (i + 1 >= words.size()) {
            c.exitNow = usageError(w == "--config" ? "--config needs a FILE" : "--lang needs a language");
            return c;
        }
        // Stepping i past the value keeps it from being read as the command or another option.
        // When an option is repeated, the last one holds.
        if (w == "--config") c.config = words[++i];
        else c.lang = words[++i];
    }
    // rest already holds what followed "--", so the earlier words go in front to keep the order
    // typed: "script -- -" gives script, -.
    c.rest.insert(c.rest.begin(), args.begin(), args.end());
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const CommandLine c = parse(argc, argv);
    // Must come before the test for an empty rest: help and version can leave rest empty too, and
    // would otherwise end with 2.
    if (c.exitNow) return *c.exitNow;
    if (c.rest.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // Replaces a value inherited from the environment, and happens before any command runs.
    if (c.config) {
        // A driver library finds its own settings (the emulator's scenario) through the
        // environment, so the settings file named here must reach it that way too.
        setenv(quv::platform::kSettingsVariable, c.config->c_str(), 1);
    }
    // A command's own options are accepted only after its name: "--sim poll" ends here, named as
    // an option rather than as an unknown command.
    if (c.rest.front().starts_with("-")) return usageError("unknown option '" + c.rest.front() + "'");
    std::map<std::string, Command> commands = {
        {"text", quv::cli::cmdText},       {"ini-get", quv::cli::cmdIniGet}, {"ini-set", quv::cli::cmdIniSet},
        {"platform", quv::cli::cmdPlatform}, {"poll", quv::cli::cmdPoll},    {"eval", quv::cli::cmdEval},
        {"describe", quv::cli::cmdDescribe},
        {"script", quv::cli::cmdScript},   {"play", quv::cli::cmdPlay},
        {"record", quv::cli::cmdRecord},
    };
#ifdef QUVDIAG_WITH_MQTT
    // Under the same condition as the declarations and the usage lines; a build without it reports
    // these names as unknown commands.
    commands.emplace("publish", quv::cli::cmdPublish);
    commands.emplace("watch", quv::cli::cmdWatch);
#endif
#ifdef QUVDIAG_WITH_HISTORIAN
    commands.emplace("historian", quv::cli::cmdHistorian);
    commands.emplace("history", quv::cli::cmdHistory);
#endif
    // Looked up before the settings are loaded, so a mistyped command is wrong usage whatever
    // state the settings file is in.
    const auto it = commands.find(c.rest.front());
    if (it == commands.end()) {
        return usageError("unknown command '" + c.rest.front() + "'");
    }
    try {
        auto settings = quv::platform::loadPlatformSettings(c.config);
        for (const auto& w : settings.warnings) std::cerr << "quvdiag-cli: warning: " << w << "\n";
        // Has to precede both install calls, which take the language from settings; later, --lang
        // would have no effect on them.
        if (c.lang) settings.language = *c.lang;
        quv::platform::installLanguage(settings);
        // Commands reach the settings through platform::current(), so the platform must be in
        // place before the call below.
        quv::platform::install(std::make_unique<quv::platform::Platform>(settings));
        // Drops the command's name; rest is known not to be empty here.
        const quv::cli::Args args(c.rest.begin() + 1, c.rest.end());
        return it->second(args, std::cout);
    } catch (const quv::cli::UsageError& e) {
        // UsageError has no base class, so the std::exception handler below would not catch it.
        // Commands throw it for wrong arguments, which gives them the same message, usage text and
        // status 2 as errors found by parse.
        return usageError(e.message);
    } catch (const quv::Failure& f) {
        // Handled apart from other exceptions so that the failure's number is printed along with
        // its description.
        std::cerr << "quvdiag-cli: " << f.description() << " (" << f.number() << ")\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "quvdiag-cli: " << e.what() << "\n";
        return 1;
    }
}
