#include "control/pollswitch.h"

namespace quv::control {

void PollSwitch::start()
{
    stopped_ = false;
    timer_.setEnabled(true);
}

void PollSwitch::stop()
{
    stopped_ = true;
    timer_.setEnabled(false);
}

void PollSwitch::resume()
{
    if (!stopped_) timer_.setEnabled(true);
}

PollPause::PollPause(PollSwitch& polling) : polling_(polling)
{
    polling.timer().setEnabled(false);
}

PollPause::~PollPause()
{
    // Runs while a failure is on its way out too: switching back on must not replace it.
    try {
        end();
    } catch (...) {
    }
}

void PollPause::end()
{
    if (ended_) return;
    ended_ = true;
    polling_.resume();
}

}  // namespace quv::control
