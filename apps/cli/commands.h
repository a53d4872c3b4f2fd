#pragma once
// The subcommands of quvdiag-cli. Each takes the arguments after its name (global options
// already removed), writes JSON lines or text to out and returns the exit code.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace quv::form {
class Timer;
}
namespace quv::history {
class FirstOutObserver;
class PollFeed;
}
namespace quv::shell {
class QuvDiagDisplay;
}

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

// The script command over any stream of commands, on a headless control of its own.
int runScript(std::istream& in, std::ostream& out);
// The same against another program's control (the operator program's): its host handles the
// events, and tick delivers one tick of the poll timer. feed and firstOut are that program's
// (both or neither): the script tells the feed of its starts and view closings, and ack and
// firstout use the first-out; without them the script follows the control with its own.
int runScript(std::istream& in, std::ostream& out, shell::QuvDiagDisplay& display, std::function<void(form::Timer&)> tick,
              history::PollFeed* feed = nullptr, history::FirstOutObserver* firstOut = nullptr);

// Thrown for wrong usage; main prints the message and exits with 2.
struct UsageError {
    std::string message;
};

}  // namespace quv::cli
