#include "hostscript.h"

#include <sstream>

#include "commands.h"
#include "form/timer.h"
#include "platform/textfile.h"
#include "support/failure.h"
#include "qt/quvdiagwidget.h"

namespace quv::host {

bool runHostScript(qt::QuvDiagWidget& display, const std::string& file, std::ostream& out, std::string& error)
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
        cli::runScript(in, out, display.display(), [](form::Timer& t) { t.deliverTick(); }, &display.pollFeed(),
                       &display.firstOutObserver());
    } catch (const cli::UsageError& e) {
        error = e.message;
        return false;
    }
    return true;
}

}  // namespace quv::host
