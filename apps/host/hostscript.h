#pragma once
// --script: host operations in the language of `quvdiag-cli script`, run against the operator
// program's display after start-up. A tick delivers one poll at once.
#include <iosfwd>
#include <string>

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::host {

// Runs the script in file against display; what the script prints goes to out. False (error
// says why) when the file cannot be read or a line is wrong.
bool runHostScript(qt::QuvDiagWidget& display, const std::string& file, std::ostream& out, std::string& error);

}  // namespace quv::host
