#include <sstream>

#include "form/timer.h"
#include "platform/textfile.h"
#include "script/script.h"
#include "shell/quvdiagdisplay.h"
#include "support/failure.h"

namespace quv::script {

bool runScriptFile(shell::QuvDiagDisplay& display, const std::string& file, std::ostream& out, std::string& error,
                   history::PollFeed* feed, history::FirstOutObserver* firstOut)
{
    std::istringstream in;
    try {
        in.str(platform::readFileBytes(file, platform::limits::kScript));
    } catch (const Failure& f) {
        error = "cannot read the script: " + f.description();
        return false;
    }
    try {
        // A tick delivers the poll at once, as the timer would when its interval has passed.
        runScript(in, out, display, [](form::Timer& t) { t.deliverTick(); }, feed, firstOut);
    } catch (const UsageError& e) {
        error = e.message;
        return false;
    }
    return true;
}

}  // namespace quv::script
