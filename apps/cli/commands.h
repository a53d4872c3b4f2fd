#pragma once
// The subcommands of quvdiag-cli. Each takes the arguments after its name (global options
// already removed), writes JSON lines or text to out and returns the exit code.
#include <iosfwd>
#include <string>
#include <vector>

namespace quv::cli {

using Args = std::vector<std::string>;

int cmdText(const Args& args, std::ostream& out);
int cmdIniGet(const Args& args, std::ostream& out);
int cmdIniSet(const Args& args, std::ostream& out);
int cmdPlatform(const Args& args, std::ostream& out);
int cmdPoll(const Args& args, std::ostream& out);
int cmdEval(const Args& args, std::ostream& out);
int cmdDescribe(const Args& args, std::ostream& out);
int cmdScript(const Args& args, std::ostream& out);
int cmdPlay(const Args& args, std::ostream& out);
int cmdRecord(const Args& args, std::ostream& out);
#ifdef QUVDIAG_WITH_MQTT
int cmdPublish(const Args& args, std::ostream& out);
int cmdWatch(const Args& args, std::ostream& out);
#endif
#ifdef QUVDIAG_WITH_HISTORIAN
int cmdHistorian(const Args& args, std::ostream& out);
int cmdHistory(const Args& args, std::ostream& out);
#endif

// Thrown for wrong usage; main prints the message and exits with 2.
struct UsageError {
    std::string message;
};

}  // namespace quv::cli
