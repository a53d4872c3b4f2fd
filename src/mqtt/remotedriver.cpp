#include "mqtt/remotedriver.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "mqtt/plantwatcher.h"
#include "platform/clock.h"
#include "support/failure.h"
#include "support/language.h"

namespace quv::mqtt {

namespace {

class RemoteCellDriver final : public platform::Driver {
public:
    RemoteCellDriver(std::shared_ptr<const PlantWatcher> watcher, std::string cell)
        : watcher_(std::move(watcher)), cell_(std::move(cell))
    {
    }

    void QuvInit(int32_t& status) override
    {
        const auto s = watcher_->newestState(cell_);
        status = s && !s->state.image.empty() ? 1 : 0;
    }

    void QuvDeInit() override {}

    // The count of the newest state even while the cell cannot be trusted: a display opened on
    // a cell that just went offline builds its circuit, and its reads then say why it is not live.
    void QuvGetNodes(int32_t& count) override
    {
        std::optional<ReceivedState> newest = watcher_->newestState(cell_);
        answered_ = newest ? std::move(newest->state) : CircuitState{};
        count = static_cast<int32_t>(answered_.nodes.size());
    }

    void QuvRead(int32_t* buffer, int32_t& count) override
    {
        CircuitState s = current();
        // A state that came between the count and the read is taken at the next poll: the image
        // must be the one of the count just reported.
        if (static_cast<int32_t>(s.nodes.size()) != count && static_cast<int32_t>(answered_.nodes.size()) == count)
            s = answered_;
        if (s.image.empty()) fail("QuvDiagRemoteNoState", {}, "no state received");
        const std::size_t n = std::min<std::size_t>(s.image.size(), platform::kDriverImageSize);
        std::copy_n(s.image.begin(), n, buffer);
        std::fill(buffer + n, buffer + platform::kDriverImageSize, 0);
    }

private:
    // The description is what the picture shows as the reason it is not live: the cell, and why
    // in the display's language.
    [[noreturn]] void fail(const char* key, const std::string& param, const std::string& english) const
    {
        const auto text = [](const std::string& k, const std::string& p, const std::string& fallback) {
            try {
                const std::string t = GetDBString(p.empty() ? k : k + "|" + p);
                if (t != k) return t;
            } catch (...) {
                // No language library: the English text.
            }
            return fallback;
        };
        throw Failure(errRemoteCellNotLive,
                      text("QuvDiagRemoteCell", cell_, "cell " + cell_) + ": " + text(key, param, english));
    }

    // The newest state, when the cell is there and live.
    CircuitState current() const
    {
        const std::optional<CellSummary> summary = watcher_->summaryOf(cell_);
        std::optional<ReceivedState> newest = watcher_->newestState(cell_);
        if (summary && summary->presence == CellPresence::Offline) fail("QuvDiagRemoteOffline", {}, "offline");
        if (!summary || !newest) fail("QuvDiagRemoteNoState", {}, "no state received");
        const auto silent = watcher_->clock().steadyNow() - summary->lastHeard;
        // A cell whose status is not known yet goes stale alike.
        if (summary->presence == CellPresence::Stale ||
            (summary->presence == CellPresence::Unknown && silent >= watcher_->timing().staleAfter))
            fail("QuvDiagRemoteSilent", silenceText(silent), "no state for " + silenceText(silent));
        // A cell that read its circuit but is not live for the error protocol delivers that image:
        // this display judges it by the same rule. One whose own read failed has no new image.
        if (!newest->state.live && !wasRead(newest->state.outcome)) fail("QuvDiagRemoteNotLive", newest->state.notLiveReason, "not live: " + newest->state.notLiveReason);
        return std::move(newest->state);
    }

    std::shared_ptr<const PlantWatcher> watcher_;
    std::string cell_;
    CircuitState answered_;  // the state the last count was answered from
};

}  // namespace

std::string silenceText(std::chrono::steady_clock::duration d)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    return seconds < 60 ? std::to_string(std::max<int64_t>(seconds, 0)) + " s" : std::to_string(seconds / 60) + " min";
}

std::unique_ptr<platform::Driver> remoteCellDriver(std::shared_ptr<const PlantWatcher> watcher, std::string cell)
{
    return std::make_unique<RemoteCellDriver>(std::move(watcher), std::move(cell));
}

}  // namespace quv::mqtt
