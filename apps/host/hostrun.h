#pragma once
// Runs the operator program as its command line asks: the settings first, then where the
// picture goes (a desktop, the offscreen platform for a snapshot, or a virtual display served
// over VNC), then the cell's window or the plant view until it closes, or their snapshot.
#include "commandline.h"

namespace quv::host {

// The exit code: 0 done, 1 a failure (said on standard error), 2 a script that is wrong.
int runHost(HostCommandLine commandLine);

}  // namespace quv::host
