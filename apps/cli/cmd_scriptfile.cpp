// script FILE: the script interpreter on a headless control of its own, over the lines of FILE
// or of standard input (-). A wrong line is wrong usage of the command.
#include <iostream>
#include <sstream>

#include "commands.h"
#include "platform/textfile.h"
#include "script/script.h"

namespace quv::cli {

int cmdScript(const Args& args, std::ostream& out)
{
    if (args.size() != 1) throw UsageError{"script takes one FILE (- for standard input)"};
    try {
        if (args[0] == "-") return script::runScript(std::cin, out);
        std::istringstream in(platform::readFileBytes(args[0], platform::limits::kScript));
        return script::runScript(in, out);
    } catch (const script::UsageError& e) {
        throw UsageError{e.message};
    }
}

}  // namespace quv::cli
