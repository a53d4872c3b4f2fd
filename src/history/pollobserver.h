#pragma once
// What follows a display's polls beside its own refresh (the change history, publishing,
// first-out) observes it through a PollFeed: each observer hears the same moments of the same
// display, and none lives in a window, so the operator program, the widget and the tools share
// one implementation each. An observer only reads the display; it never changes what the
// display shows, reports or sets.
//
// Every notification comes on the display's thread, after the display's own work for that
// moment is done. A notification that throws is dropped for that observer alone: the others
// still hear it, and the poll goes on.
#include "shell/liveness.h"

namespace quv::shell {
class QuvDiagDisplay;
}

namespace quv::history {

class PollObserver {
public:
    virtual ~PollObserver() = default;

    // InitQuv returned: a new start, whose model (if it has one) holds the start's first read.
    virtual void started(const shell::QuvDiagDisplay& display) { (void)display; }
    // A tick of the poll timer ended, whatever it did (display.pollOutcome() tells); after
    // changedRead when the tick's read changed.
    virtual void polled(const shell::QuvDiagDisplay& display) { (void)display; }
    // The display took over the records of a changed read (a tick's, or the read of a return to
    // the circuit view) and refreshed its picture from them.
    virtual void changedRead(const shell::QuvDiagDisplay& display) { (void)display; }
    // The picture became live or stopped being live, or the reason why it is not changed.
    virtual void liveChanged(const shell::QuvDiagDisplay& display, const shell::LiveState& state)
    {
        (void)display;
        (void)state;
    }
};

}  // namespace quv::history
