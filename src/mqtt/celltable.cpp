/*
 * Turns broker messages into one record per cell and derives the plant view from these on demand.
 * A message takes two steps: read parses topic and payload without touching the table, then take
 * stores the outcome, calling makeRoom when an unknown cell arrives at the cap. Presence and worst
 * node state are not stored; summary computes them from the caller's time, so listing, eviction
 * and staleness tracking start from the same judgement. The table takes no lock, so its owner must
 * serialise the calls.
 */
#include "mqtt/celltable.h"

#include <algorithm>
#include <tuple>

#include "mqtt/connection.h"

namespace quv::mqtt {

int stateRank(int16_t displayState) noexcept
{
    // The codes do not rise with severity: 3 ranks below 2. Unlisted codes share rank 0 with -1,
    // so a listed state always outranks the initial -1 in summary.
    switch (displayState) {
    case 2: return 4;
    case 3: return 3;
    case 1: return 2;
    case 0: return 1;
    default: return 0;
    }
}

bool worseThan(const CellSummary& a, const CellSummary& b)
{
    const auto key = [](const CellSummary& s) {
        // Tuples compare from the left and true exceeds false, so a greater key is worse: an
        // offline cell whose nodes are all ready still precedes a stale one with a node in state
        // 2.
        return std::make_tuple(s.presence == CellPresence::Offline, s.presence == CellPresence::Stale, !s.live,
                               stateRank(s.worstState), s.notReady);
    };
    const auto ka = key(a), kb = key(b);
    if (ka != kb) return ka > kb;
    return a.cell < b.cell;
}

std::optional<CellTopic> parseCellTopic(std::string_view topic, std::string* why)
{
    constexpr std::string_view kPrefix = "quvdiag/";
    const auto refuse = [&](std::string text) -> std::optional<CellTopic> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    const auto other = [&] { return refuse("not a cell's state or status topic"); };
    if (!topic.starts_with(kPrefix)) return other();
    topic.remove_prefix(kPrefix.size());
    const std::size_t slash = topic.find('/');
    if (slash == std::string_view::npos) return other();
    // Only the first slash splits, so quvdiag/A/state/x yields the kind "state/x" and is refused.
    const std::string_view cell = topic.substr(0, slash), kind = topic.substr(slash + 1);
    if (kind != "state" && kind != "status") return other();
    if (cell.size() > kCellNameLimit) return refuse(whyNoCell(cell));
    if (!validCell(cell)) return other();
    return CellTopic{std::string(cell), kind == "state"};
}

CellTable::Message CellTable::read(std::string_view topic, std::string_view payload)
{
    Message m;
    m.topic = parseCellTopic(topic, &m.why);
    // parseCellTopic has already filled why, so a refused topic needs nothing more.
    if (!m.topic) {
    } else if (payload.empty()) {
        m.deletion = true;
    } else if (m.topic->isState) {
        m.state = readStatePayload(payload, m.topic->cell, m.why);
    } else if (payload == kOnline || payload == kOffline) {
        m.online = payload == kOnline;
    } else {
        m.why = payload.size() > kStatusPayloadLimit ? "the status is too long" : "the status is neither online nor offline";
    }
    return m;
}

CellTable::Result CellTable::take(Message m, SteadyTime now, std::chrono::milliseconds staleAfter)
{
    Result r;
    // !m.online asks whether a status was read, not what it says; an "offline" status passes.
    if (!m.topic || (!m.deletion && !m.state && !m.online)) {
        r.taken = Taken::Rejected;
        r.why = std::move(m.why);
        return r;
    }
    const CellTopic& t = *m.topic;
    auto it = cells_.find(t.cell);
    // Handled before the insertion below, so a deletion neither creates a cell nor evicts one.
    if (m.deletion) {
        // A deleted retained message: what it held is gone.
        if (it == cells_.end()) return r;
        Cell& c = it->second;
        r.changed = t.isState ? c.state.has_value() : c.online.has_value();
        if (t.isState) c.state.reset();
        else c.online.reset();
        if (!c.state && !c.online) cells_.erase(it);
        return r;
    }
    if (it == cells_.end()) {
        // Known cells skip this and are updated even at the cap. With a limit of 0, makeRoom finds
        // nothing to evict and every new cell is refused.
        if (cells_.size() >= cellLimit_ && !makeRoom(now, staleAfter, r)) {
            r.taken = Taken::OverCellLimit;
            r.why = "more than " + std::to_string(cellLimit_) +
                    " cells, none of them offline or stale: messages of further cells are ignored";
            return r;
        }
        it = cells_.emplace(t.cell, Cell{}).first;
    }
    Cell& c = it->second;
    // Set without comparing contents, so an identical repeat also counts as a change.
    r.changed = true;
    if (m.state) {
        c.state = std::move(*m.state);
        c.stateHeard = now;
    } else {
        c.online = *m.online;
        c.statusHeard = now;
    }
    return r;
}

bool CellTable::makeRoom(SteadyTime now, std::chrono::milliseconds staleAfter, Result& r)
{
    auto oldest = cells_.end();
    SteadyTime oldestHeard{};
    for (auto it = cells_.begin(); it != cells_.end(); ++it) {
        const CellSummary s = summary(it->first, it->second, now, staleAfter);
        // A cell without a status is judged by its silence, as a remote cell's driver judges it.
        const bool silent = now - s.lastHeard >= staleAfter;
        if (s.presence != CellPresence::Offline && !silent) continue;
        // The strict comparison keeps the first cell by name when two were last heard at the same
        // time.
        if (oldest == cells_.end() || s.lastHeard < oldestHeard) {
            oldest = it;
            oldestHeard = s.lastHeard;
        }
    }
    if (oldest == cells_.end()) return false;
    const auto silence = std::chrono::duration_cast<std::chrono::seconds>(now - oldestHeard).count();
    r.evicted = oldest->first;
    // Built before the erase, which invalidates oldest. An unset online does not equal false, so a
    // cell without a status is not called offline.
    r.evictedWhy = (oldest->second.online == false ? "offline, " : "") + std::string("last heard ") +
                   std::to_string(silence) + " s ago";
    cells_.erase(oldest);
    return true;
}

CellSummary CellTable::summary(const std::string& name, const Cell& c, SteadyTime now,
                               std::chrono::milliseconds staleAfter) const
{
    CellSummary s;
    s.cell = name;
    // The state's time wins even over a newer status: with staleAfter at 150 s, a state heard 160
    // s ago and "online" heard 5 s ago give Stale.
    s.lastHeard = c.state ? c.stateHeard : c.statusHeard;
    if (!c.online) s.presence = CellPresence::Unknown;
    else if (!*c.online) s.presence = CellPresence::Offline;
    else s.presence = now - s.lastHeard >= staleAfter ? CellPresence::Stale : CellPresence::Online;
    if (c.state) {
        const CircuitState& st = c.state->state;
        s.live = st.live;
        s.notLiveReason = st.notLiveReason;
        s.nodeCount = static_cast<int>(st.nodes.size());
        for (const NodeState& n : st.nodes) {
            // Nodes in states 1, 3, 2 move worstState from -1 to 1, 3 and then 2, and notReady
            // ends at 3.
            if (stateRank(n.displayState) > stateRank(s.worstState)) s.worstState = n.displayState;
            if (n.displayState != 0) ++s.notReady;
        }
        s.firstOut = st.firstOut;
        s.lastStateAt = st.readAt;
    }
    return s;
}

std::vector<CellSummary> CellTable::cells(SteadyTime now, std::chrono::milliseconds staleAfter) const
{
    std::vector<CellSummary> all;
    all.reserve(cells_.size());
    for (const auto& [name, c] : cells_) all.push_back(summary(name, c, now, staleAfter));
    std::sort(all.begin(), all.end(), worseThan);
    return all;
}

std::optional<CellSummary> CellTable::summaryOf(const std::string& cell, SteadyTime now,
                                                std::chrono::milliseconds staleAfter) const
{
    const auto it = cells_.find(cell);
    if (it == cells_.end()) return std::nullopt;
    return summary(it->first, it->second, now, staleAfter);
}

std::optional<ReceivedState> CellTable::newestState(const std::string& cell) const
{
    const auto it = cells_.find(cell);
    if (it == cells_.end()) return std::nullopt;
    // Also empty for a known cell of which only a status was heard.
    return it->second.state;
}

std::vector<std::string> CellTable::stalenessChanged(SteadyTime now, std::chrono::milliseconds staleAfter)
{
    std::vector<std::string> changed;
    for (auto& [name, c] : cells_) {
        // Leaving Stale for any other presence counts, including Offline. The verdict is
        // remembered, so a second call at the same time with no message between returns nothing.
        const bool stale = summary(name, c, now, staleAfter).presence == CellPresence::Stale;
        if (stale != c.judgedStale) changed.push_back(name);
        c.judgedStale = stale;
    }
    return changed;
}

}  // namespace quv::mqtt
