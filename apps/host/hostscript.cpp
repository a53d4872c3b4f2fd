#include "hostscript.h"

#include <fstream>

#include "commands.h"
#include "form/timer.h"
#include "qt/quvdiagwidget.h"

namespace quv::host {

bool runHostScript(qt::QuvDiagWidget& display, const std::string& file, std::ostream& out, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + file;
        return false;
    }
    try {
        // A tick delivers the poll at once, as the timer would when its interval has passed.
        cli::runScript(in, out, display.display(), [](form::Timer& t) { t.deliverTick(); });
    } catch (const cli::UsageError& e) {
        error = e.message;
        return false;
    }
    return true;
}

}  // namespace quv::host
