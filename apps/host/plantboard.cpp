/*
 * Turns cell summaries into the finished texts and tone of one tile each, in the order the
 * summaries come; nothing is sorted here. The helpers format times, spans and node lists, which
 * plantBoard appends to a language key after "|" before the caller's lookup makes the text of it.
 * Nothing is kept between calls, so a board ages only when it is built again.
 */
#include "plantboard.h"

#include <ctime>

#include "diagnosis/nodestates.h"

namespace quv::host {

namespace {

// The wall time of a read as the operator reads clocks: local time of day, with the date when
// it is not today's.
std::string clockText(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    const std::time_t n = std::chrono::system_clock::to_time_t(now);
    std::tm local{}, today{};
    localtime_r(&t, &local);
    localtime_r(&n, &today);
    char buf[32];
    // Both fields are needed: 1 January has tm_yday 0 in every year.
    const bool sameDay = local.tm_year == today.tm_year && local.tm_yday == today.tm_yday;
    std::strftime(buf, sizeof buf, sameDay ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// A span as a count of the largest unit that fits: "45 s", "3 min", "2 h".
std::string spanText(std::chrono::seconds s)
{
    using namespace std::chrono;
    // A unit is used from two of it on: 119 s stays "119 s", 120 s becomes "2 min", 7200 s "2 h".
    // A negative span reads "0 s".
    if (s < minutes(2)) return std::to_string(std::max<long long>(0, s.count())) + " s";
    if (s < hours(2)) return std::to_string(duration_cast<minutes>(s).count()) + " min";
    return std::to_string(duration_cast<hours>(s).count()) + " h";
}

// A value that is neither ready nor error reads as not ready; stateTone must keep the same cases,
// or a tile's colour would contradict its headline.
const char* stateKey(int16_t worst)
{
    switch (worst) {
    case kNodeReady: return "QuvDiagNodeReady";
    case kNodeError: return "QuvDiagNodeError";
    default: return "QuvDiagNodeNotReady";
    }
}

// "4, 7": node numbers as the cell's tiles show them.
std::string nodeList(const std::vector<int16_t>& nodes)
{
    std::string list;
    for (const int16_t n : nodes) list += (list.empty() ? "" : ", ") + std::to_string(n);
    return list;
}

TileTone stateTone(int16_t worst)
{
    switch (worst) {
    case kNodeReady: return TileTone::Ready;
    case kNodeError: return TileTone::Error;
    default: return TileTone::NotReady;
    }
}

}  // namespace

std::vector<PlantTile> plantBoard(const std::vector<mqtt::CellSummary>& cells, const std::string& chosenCell,
                                  const TextOf& text)
{
    // lastStateAt is a wall time to be shown, lastHeard a steady one to measure silence by, so
    // that setting the computer's clock does not make a cell look silent. One reading serves the
    // whole board.
    const auto now = std::chrono::system_clock::now();
    const auto steadyNow = std::chrono::steady_clock::now();
    std::vector<PlantTile> tiles;
    tiles.reserve(cells.size());
    for (const mqtt::CellSummary& c : cells) {
        PlantTile t;
        t.cell = c.cell;
        t.chosen = c.cell == chosenCell;
        t.lastState = c.lastStateAt ? text("QuvHostPlantLastState|" + clockText(*c.lastStateAt, now))
                                    : text("QuvHostPlantNoState");
        const auto silent = std::chrono::duration_cast<std::chrono::seconds>(steadyNow - c.lastHeard);
        // The first reason that applies wins, so a cell gone silent is not described by its old
        // node states. These branches leave the tone at its default, Untrusted; just the last one
        // sets it.
        if (c.presence == mqtt::CellPresence::Offline) {
            t.headline = text("QuvHostPlantOffline");
            t.detail = text("QuvHostPlantOfflineWhy");
        } else if (c.presence == mqtt::CellPresence::Stale) {
            t.headline = text("QuvHostPlantStale");
            t.detail = text("QuvHostPlantStaleWhy|" + spanText(silent));
        } else if (!c.lastStateAt) {
            t.headline = text("QuvHostPlantNoState");
        } else if (!c.live) {
            t.headline = text("QuvDiagNotLive");
            t.detail = c.notLiveReason;
        } else if (c.worstState < 0 || c.nodeCount == 0) {
            t.headline = text("QuvHostPlantNoNodes");
        } else {
            t.tone = stateTone(c.worstState);
            t.headline = text(stateKey(c.worstState));
            // With 3 of 8 nodes not ready the parameter is "3/8", with none it is "8".
            t.detail = c.notReady > 0
                           ? text("QuvHostPlantNotReady|" + std::to_string(c.notReady) + "/" + std::to_string(c.nodeCount))
                           : text("QuvHostPlantAllReady|" + std::to_string(c.nodeCount));
            // Which node broke the circuit, as the cell's display marks it.
            if (!c.firstOut.empty()) t.detail += " – " + text("QuvHostPlantFirstOut|" + nodeList(c.firstOut));
        }
        tiles.push_back(std::move(t));
    }
    return tiles;
}

}  // namespace quv::host
