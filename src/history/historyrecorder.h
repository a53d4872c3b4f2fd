#pragma once
// The change history of one display as an observer of its polls: every start sets a new
// baseline, every changed read adds what changed (the states its tiles show, the protocol code),
// and every change of liveness adds one event. With a file, what the file kept is read back
// first and every new event is appended to it. Following a first-out, the events of the nodes a
// read made first-out carry the flag.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/historyevent.h"
#include "history/pollobserver.h"

namespace quv::history {

class ChangeHistory;
class FirstOutObserver;

class HistoryRecorder : public PollObserver {
public:
    // capacity: how many events the ring keeps. file: the CSV file (empty: none); fileFailed
    // hears the first failure of it, once, after which the history goes on without the file.
    explicit HistoryRecorder(std::size_t capacity, std::filesystem::path file = {},
                             std::function<void(const std::string& why)> fileFailed = {});
    ~HistoryRecorder() override;

    const ChangeHistory& history() const noexcept;
    // Takes events kept elsewhere (a historian's of a remote cell), oldest first, before the
    // ones the recorder kept itself.
    void adopt(std::vector<HistoryEvent> events);
    // The first-out whose fixing reads flag their events (nullptr: none). It must hear each
    // read before this recorder (subscribed before it to the same feed) and outlive it.
    void followFirstOut(const FirstOutObserver* firstOut) noexcept;
    // Hears every change of what the history holds: events added, the inputs named anew.
    std::function<void()> onChange;

    void started(const shell::QuvDiagDisplay& display) override;
    void changedRead(const shell::QuvDiagDisplay& display) override;
    void liveChanged(const shell::QuvDiagDisplay& display, const shell::LiveState& state) override;

private:
    void addRead(const shell::QuvDiagDisplay& display);
    void changed();

    struct Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::history
