#pragma once
// Scripts of host operations: one command per line (docs/cli.md lists them), run against a
// control, and what its host would see printed as JSON lines. `quvdiag-cli script` runs them on a
// headless control of its own, the operator program's --script on its own display.
#include <functional>
#include <iosfwd>
#include <string>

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

namespace quv::script {

// A line that is not a command as written: the script ends there; message names the line.
struct UsageError {
    std::string message;
};

// Runs the lines of in on a headless control of its own, on the manual UI loop, whose events
// are printed; returns 0. Throws UsageError for a wrong line.
int runScript(std::istream& in, std::ostream& out);
// The same against another program's control: its host handles the events, and tick delivers
// one tick of the poll timer. feed and firstOut are that program's (both or neither): the script
// tells the feed of its starts and view closings, and ack and firstout use the first-out; without
// them the script follows the control with its own.
int runScript(std::istream& in, std::ostream& out, shell::QuvDiagDisplay& display, std::function<void(form::Timer&)> tick,
              history::PollFeed* feed = nullptr, history::FirstOutObserver* firstOut = nullptr);

// Runs the script in file against display, a tick delivering the poll at once; what the script
// prints goes to out. False (error says why) when the file cannot be read or a line is wrong.
// feed and firstOut as for runScript.
bool runScriptFile(shell::QuvDiagDisplay& display, const std::string& file, std::ostream& out, std::string& error,
                   history::PollFeed* feed = nullptr, history::FirstOutObserver* firstOut = nullptr);

}  // namespace quv::script
