#pragma once
// The moments of one display that its observers hear (history/pollobserver.h). The feed follows
// the display's poll timer itself, after the display's own poll; what happens outside a tick the
// host tells it, right after the host operation: a start (InitQuv) and a return to the circuit
// view (CloseView, which may read). Liveness is judged after each of these and whenever the host
// asks (judgeLive), for a picture whose polls stopped coming is not live either: a host with a
// clock of its own calls it now and then.
#include <chrono>
#include <memory>
#include <optional>

#include "shell/liveness.h"

namespace quv::shell {
class QuvDiagDisplay;
}

namespace quv::history {

class PollObserver;

class PollFeed {
public:
    // display must outlive the feed.
    explicit PollFeed(shell::QuvDiagDisplay& display);
    ~PollFeed();
    PollFeed(const PollFeed&) = delete;
    PollFeed& operator=(const PollFeed&) = delete;

    // Observers hear the feed in the order they subscribed, from the next moment on. An
    // observer must stay until it unsubscribes or the feed goes; it may unsubscribe itself (or
    // another) while it is being told something.
    void subscribe(PollObserver& observer);
    void unsubscribe(PollObserver& observer);

    // After InitQuv.
    void started();
    // After CloseView: when it read, its read is a changed read.
    void viewClosed();
    // Judges liveness now and tells the observers when it changed.
    void judgeLive();

    // The wall time of the newest changed read since the start (its poll's time), if any.
    std::optional<std::chrono::system_clock::time_point> lastChangedRead() const;
    // The liveness told last.
    const shell::LiveState& live() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::history
