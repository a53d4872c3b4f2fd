#pragma once
// The first-out of one display (firstout.h) as an observer of its polls: every start takes the
// tiles' states as the baseline, every changed read is judged by the rule, and an acknowledge
// arms it again. Whoever shows it (the widget's tile mark and state-view line, the history's
// flag, the published state) reads it here and hears its changes.
//
// Subscribe it to the feed before the observers that read it (the history, a publisher), so
// that they see the set of the read they are told about.
#include <cstdint>
#include <vector>

#include "form/signal.h"
#include "history/firstout.h"
#include "history/pollobserver.h"

namespace quv::history {

class FirstOutObserver : public PollObserver {
public:
    const FirstOut& firstOut() const noexcept { return firstOut_; }
    const std::vector<int16_t>& nodes() const noexcept { return firstOut_.nodes(); }

    // The operator acknowledged: the set is cleared and the next drop counts again.
    void acknowledge();
    // The nodes that fixed the set in the newest changed read this observer judged, when that
    // read was made at `at`; empty for any other read (the history flags that read's events).
    std::vector<int16_t> fixedBy(FirstOut::Time at) const;

    // Told after every change of the set (a read fixed or cleared it, an acknowledge, a start).
    form::Signal<const FirstOut&> changed;

    void started(const shell::QuvDiagDisplay& display) override;
    void changedRead(const shell::QuvDiagDisplay& display) override;

private:
    void tell(bool didChange);

    FirstOut firstOut_;
    // When the newest changed read judged was made.
    FirstOut::Time lastReadAt_{};
};

// When a display's read was made: its poll's wall time, or now before the first poll.
FirstOut::Time readTimeOf(const shell::QuvDiagDisplay& display);

// The state each node's tile shows, node 1 first; empty without a model.
std::vector<int16_t> tileStates(const shell::QuvDiagDisplay& display);

}  // namespace quv::history
