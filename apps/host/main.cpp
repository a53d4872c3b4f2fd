// quvdiag-host: the operator program. Embeds the diagnosis display, offers every host operation
// and handles every event; runs on a desktop, under the offscreen platform for snapshots, or
// served over VNC on the loopback interface when no display exists.
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "commandline.h"
#include "hostrun.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    const auto parsed = quv::host::parseCommandLine(args, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    return quv::host::runHost(std::get<quv::host::HostCommandLine>(parsed));
}
