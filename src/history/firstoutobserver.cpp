/*
 * Feeds a display's tile states to the first-out rule and emits changed only when the rule reports
 * that its set changed. The time of the newest judged read is kept, so that a later observer can
 * ask with that same time which nodes the read fixed. Without a model a start passes an empty
 * list, and a changed read is skipped.
 */
#include "history/firstoutobserver.h"

#include "diagnosis/quvcircuit.h"
#include "history/tilestate.h"
#include "shell/quvdiagdisplay.h"

namespace quv::history {

FirstOut::Time readTimeOf(const shell::QuvDiagDisplay& display)
{
    const auto polledAt = display.pollOutcome().wallTime;
    // A default time point, the epoch, stands for no poll made yet.
    return polledAt == FirstOut::Time{} ? std::chrono::system_clock::now() : polledAt;
}

std::vector<int16_t> tileStates(const shell::QuvDiagDisplay& display)
{
    std::vector<int16_t> states;
    const QuvCircuit* c = display.circuit();
    if (!c) return states;
    const int32_t count = c->cNodes.Count();
    states.reserve(static_cast<std::size_t>(count));
    for (int16_t n = 1; n <= count; ++n) states.push_back(tileState(display, n));
    return states;
}

void FirstOutObserver::tell(bool didChange)
{
    if (didChange) changed.emit(firstOut_);
}

void FirstOutObserver::acknowledge() { tell(firstOut_.acknowledge()); }

std::vector<int16_t> FirstOutObserver::fixedBy(FirstOut::Time at) const
{
    return firstOut_.fixedByLastRead() && lastReadAt_ == at ? firstOut_.nodes() : std::vector<int16_t>{};
}

void FirstOutObserver::started(const shell::QuvDiagDisplay& display) { tell(firstOut_.start(tileStates(display))); }

void FirstOutObserver::changedRead(const shell::QuvDiagDisplay& display)
{
    if (!display.circuit()) return;
    // Stored before tell, so that a listener calling fixedBy from the signal already matches this
    // read.
    lastReadAt_ = readTimeOf(display);
    tell(firstOut_.read(tileStates(display), lastReadAt_));
}

}  // namespace quv::history
