/*
 * Turns plant state into JSON lines, for changes only where they differ from what was told before.
 * PlantChanges keeps the last connection, cell summaries and newest generation; look compares a
 * whole snapshot with these and take applies a single change, both through connection and show.
 * The generation links the two, so that take skips what a snapshot already covered.
 */
#include "watchlines.h"

#include <algorithm>

#include "history/historycsv.h"
#include "support/json.h"

namespace quv::cli {

namespace {

const char* presenceName(mqtt::CellPresence p)
{
    switch (p) {
    case mqtt::CellPresence::Online: return "online";
    case mqtt::CellPresence::Offline: return "offline";
    case mqtt::CellPresence::Stale: return "stale";
    case mqtt::CellPresence::Unknown: return "unknown";
    }
    return "unknown";
}

void writeCell(JsonWriter& w, const mqtt::CellSummary& c)
{
    w.beginObject()
        .key("cell").value(c.cell)
        .key("presence").value(presenceName(c.presence))
        .key("live").value(c.live)
        .key("notLiveReason").value(c.notLiveReason)
        .key("worstState").value(c.worstState)
        .key("notReady").value(static_cast<int64_t>(c.notReady))
        .key("nodeCount").value(static_cast<int64_t>(c.nodeCount))
        .key("lastStateAt");
    if (c.lastStateAt) w.value(history::isoTime(*c.lastStateAt));
    else w.null();
    w.endObject();
}

// Whether two summaries of a cell give the same line: everything but the time of arrival.
bool sameLine(const mqtt::CellSummary& a, const mqtt::CellSummary& b)
{
    // A field added to writeCell must be compared here too, or a change in it alone prints
    // nothing.
    return a.cell == b.cell && a.presence == b.presence && a.live == b.live && a.notLiveReason == b.notLiveReason &&
           a.worstState == b.worstState && a.notReady == b.notReady && a.nodeCount == b.nodeCount &&
           a.lastStateAt == b.lastStateAt;
}

}  // namespace

std::string cellLine(const mqtt::CellSummary& cell)
{
    JsonWriter w;
    writeCell(w, cell);
    return w.str();
}

std::string removedLine(const std::string& cell)
{
    JsonWriter w;
    w.beginObject().key("cell").value(cell).key("removed").value(true).endObject();
    return w.str();
}

std::string connectionLine(bool connected)
{
    JsonWriter w;
    w.beginObject().key("connected").value(connected).endObject();
    return w.str();
}

std::string plantLine(bool connected, const std::vector<mqtt::CellSummary>& cells)
{
    JsonWriter w;
    w.beginObject().key("connected").value(connected).key("cells").beginArray();
    for (const mqtt::CellSummary& c : cells) writeCell(w, c);
    w.endArray().endObject();
    return w.str();
}

void PlantChanges::connection(bool connected, std::vector<std::string>& lines)
{
    // Before the first call connected_ is empty, which differs from true and false alike, so the
    // first state gives a line.
    if (connected_ != connected) lines.push_back(connectionLine(connected));
    connected_ = connected;
}

PlantChanges::Shown& PlantChanges::show(const mqtt::CellSummary& cell, std::vector<std::string>& lines)
{
    // try_emplace leaves a known cell's entry as it was, so the old summary is still there to
    // compare.
    const auto [it, added] = shown_.try_emplace(cell.cell, Shown{cell, 0});
    if (added || !sameLine(it->second.summary, cell)) lines.push_back(cellLine(cell));
    it->second.summary = cell;
    return it->second;
}

std::vector<std::string> PlantChanges::look(const mqtt::PlantSnapshot& plant)
{
    std::vector<std::string> lines;
    // Looks count from 1, while an entry added by take keeps look 0 until a snapshot finds it.
    const uint64_t look = ++looks_;
    generation_ = std::max(generation_, plant.generation);
    connection(plant.connected, lines);
    for (const mqtt::CellSummary& c : plant.cells) show(c, lines).look = look;
    // Fewer found than shown: some are gone.
    if (shown_.size() > plant.cells.size()) {
        // Say A, B and C are shown and look 4 finds A and C: 3 is above 2, and B, still carrying
        // an earlier number, is told as removed.
        std::vector<std::string> gone;
        for (const auto& [name, s] : shown_)
            if (s.look != look) gone.push_back(name);
        std::sort(gone.begin(), gone.end());
        for (const std::string& name : gone) {
            lines.push_back(removedLine(name));
            shown_.erase(name);
        }
    }
    return lines;
}

std::vector<std::string> PlantChanges::take(const mqtt::WatcherChange& change)
{
    std::vector<std::string> lines;
    // With generation_ at 7, changes 6 and 7 give nothing; 8 is told and becomes the new mark.
    if (change.generation <= generation_) return lines;
    generation_ = change.generation;
    if (change.connected) connection(*change.connected, lines);
    for (const mqtt::CellChange& c : change.cells) {
        // Without a summary the cell is gone; erase returns 0 for one not shown, and then no line
        // is added.
        if (c.summary) show(*c.summary, lines);
        else if (shown_.erase(c.cell) > 0) lines.push_back(removedLine(c.cell));
    }
    return lines;
}

}  // namespace quv::cli
