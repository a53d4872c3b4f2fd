#include "history/pollfeed.h"

#include <algorithm>
#include <string>
#include <vector>

#include "control/displayform.h"
#include "control/viewtype.h"
#include "history/pollobserver.h"
#include "shell/quvdiagdisplay.h"

namespace quv::history {

struct PollFeed::Private {
    explicit Private(shell::QuvDiagDisplay& d) : display(d) {}

    // Tells each observer subscribed now, unless it unsubscribed meanwhile; one that throws
    // misses this moment alone.
    template <class F>
    void tell(F&& f)
    {
        const std::vector<PollObserver*> now = observers;
        for (PollObserver* o : now) {
            if (std::find(observers.begin(), observers.end(), o) == observers.end()) continue;
            try {
                f(*o);
            } catch (...) {
                // An observer's failure is its own: the display and the other observers go on.
            }
        }
    }
    void changedRead()
    {
        lastChangedRead = display.pollOutcome().wallTime;
        tell([&](PollObserver& o) { o.changedRead(display); });
    }
    void afterTick(PollFeed& feed)
    {
        // Only this tick's changed read: a halted tick leaves bNewData as the last read left it,
        // and its outcome says it read nothing. It is told before the end of the tick, so that
        // whoever hands the state on then (a publisher) has what the read's observers made of it
        // (the first-out).
        if (display.bNewData() && display.pollOutcome().outcome == PollOutcomeClass::ReadChanged) changedRead();
        tell([&](PollObserver& o) { o.polled(display); });
        feed.judgeLive();
    }

    shell::QuvDiagDisplay& display;
    uint64_t tickConnection = 0;
    std::vector<PollObserver*> observers;
    std::optional<std::chrono::system_clock::time_point> lastChangedRead;
    shell::LiveState live;
    std::string liveReason;  // the reason told last, in the current language
    bool liveTold = false;
};

PollFeed::PollFeed(shell::QuvDiagDisplay& display) : d(std::make_unique<Private>(display))
{
    // Connected after the display's own handler, which it connected when it was made: the feed
    // hears a tick once the poll, its refresh and its events are done.
    d->tickConnection = display.form().Timer1.tick.connect([this] { d->afterTick(*this); });
}

PollFeed::~PollFeed() { d->display.form().Timer1.tick.disconnect(d->tickConnection); }

void PollFeed::subscribe(PollObserver& observer)
{
    if (std::find(d->observers.begin(), d->observers.end(), &observer) == d->observers.end()) d->observers.push_back(&observer);
}

void PollFeed::unsubscribe(PollObserver& observer) { std::erase(d->observers, &observer); }

void PollFeed::started()
{
    d->lastChangedRead.reset();
    d->tell([&](PollObserver& o) { o.started(d->display); });
    judgeLive();
}

void PollFeed::viewClosed()
{
    // CloseView reads (or, while stopped, refreshes from the last read) when the host chose the
    // circuit view; another choice leaves the picture as it was.
    if (d->display.iViewType() == control::kViewCircuit && d->display.bNewData()) d->changedRead();
    judgeLive();
}

void PollFeed::judgeLive()
{
    shell::LiveState now;
    std::string reason;
    try {
        now = d->display.liveState();
        reason = now.live ? std::string() : shell::notLiveReasonText(now);
    } catch (...) {
        return;  // judged at the next moment
    }
    if (d->liveTold && now.live == d->live.live && reason == d->liveReason) return;
    d->liveTold = true;
    d->live = now;
    d->liveReason = reason;
    d->tell([&](PollObserver& o) { o.liveChanged(d->display, now); });
}

std::optional<std::chrono::system_clock::time_point> PollFeed::lastChangedRead() const { return d->lastChangedRead; }

const shell::LiveState& PollFeed::live() const { return d->live; }

}  // namespace quv::history
