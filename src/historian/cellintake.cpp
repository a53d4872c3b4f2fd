/*
 * Turns the MQTT messages of cells into events and updated cell memories, both appended to the
 * caller's batch. take finds or creates the cell's Track, then hands a state to takeState and a
 * status to presenceChanged. The Track's memory is what the next state is compared with, so
 * remember has to run before a cell's first message, or that state becomes a mere baseline.
 * judgeStale, called from time to time, finds the online cells that fell silent.
 */
#include "historian/cellintake.h"

#include <algorithm>

#include "history/changehistory.h"
#include "mqtt/celltable.h"

namespace quv::historian {

namespace {

// Reduces a state to what the comparison needs: the time cut to milliseconds, the first protocol
// code (0 for an empty protocol) and the nodes in their order.
history::CircuitImage imageOf(const mqtt::CircuitState& s)
{
    history::CircuitImage image;
    image.at = std::chrono::floor<std::chrono::milliseconds>(s.readAt);
    image.protocolCode = s.errorProtocol.empty() ? 0 : s.errorProtocol.front();
    image.nodes.reserve(s.nodes.size());
    for (const mqtt::NodeState& n : s.nodes) image.nodes.push_back({n.inputs, n.displayState});
    return image;
}

// The read time is left out, so a state that repeats the old values counts as the same although it
// is newer.
bool sameImage(const std::optional<history::CircuitImage>& a, const history::CircuitImage& b)
{
    return a && a->nodes == b.nodes && a->protocolCode == b.protocolCode;
}

// The binary search needs ascending node numbers; decodeImage refuses a remembered list in any
// other order.
bool holds(const std::vector<int16_t>& nodes, int16_t node)
{
    return std::binary_search(nodes.begin(), nodes.end(), node);
}

}  // namespace

// The callback set in the constructor captures this, so a Track must stay at its address; the map
// therefore holds it by pointer.
struct CellIntake::Track {
    explicit Track(std::string name) : changes(1)
    {
        memory.cell = std::move(name);
        // The history's comparison, kept for one cell: its events go to the batch being filled.
        changes.onEvent = [this](const history::HistoryEvent& e) {
            StoredEvent s{memory.cell, e};
            // Events are kept by input number; the text is left to whoever shows them.
            s.event.inputText.clear();
            sink->push_back(std::move(s));
        };
    }

    history::ChangeHistory changes;
    CellMemory memory;
    SteadyTime lastState{};  // when its last state arrived (or the intake began)
    // takeState points this at the batch before it adds a read. remember adds its baseline while
    // it is still null, so that read must raise no event.
    std::vector<StoredEvent>* sink = nullptr;
};

CellIntake::CellIntake(std::size_t cellLimit) : cellLimit_(cellLimit) {}

CellIntake::~CellIntake() = default;

void CellIntake::remember(const std::vector<CellMemory>& cells, SteadyTime steadyNow)
{
    for (const CellMemory& m : cells) {
        auto t = std::make_unique<Track>(m.cell);
        t->memory = m;
        t->lastState = steadyNow;
        // The remembered image is the baseline the next state is compared with.
        if (m.image) t->changes.addRead(*m.image);
        cells_[m.cell] = std::move(t);
    }
}

CellIntake::Result CellIntake::take(std::string_view topic, std::string_view payload, Time now, SteadyTime steadyNow,
                                    Batch& out)
{
    mqtt::CellTable::Message m = mqtt::CellTable::read(topic, payload);
    if (!m.topic || (!m.deletion && !m.state && !m.online)) return {Taken::Rejected, std::move(m.why)};
    // A deleted retained message changes nothing the cell did.
    if (m.deletion) return {};
    auto it = cells_.find(m.topic->cell);
    // The lookup comes before the limit: with a limit of 2 and two known cells, both are still
    // followed and a third is refused.
    if (it == cells_.end()) {
        if (cells_.size() >= cellLimit_)
            return {Taken::OverCellLimit, "more than " + std::to_string(cellLimit_) +
                                              " cells: messages of further cells are ignored"};
        it = cells_.emplace(m.topic->cell, std::make_unique<Track>(m.topic->cell)).first;
        // The silence starts now, or a cell whose first message is an online status would be
        // measured from the clock's epoch.
        it->second->lastState = steadyNow;
    }
    Track& t = *it->second;
    now = std::chrono::floor<std::chrono::milliseconds>(now);
    if (m.state) {
        // A state ends the silence; a status does not, so an online cell that sends no states
        // still becomes stale.
        t.lastState = steadyNow;
        takeState(t, *m.state, now, out);
    } else {
        presenceChanged(t, *m.online ? mqtt::CellPresence::Online : mqtt::CellPresence::Offline, now, out);
    }
    return {};
}

void CellIntake::takeState(Track& t, const mqtt::ReceivedState& r, Time now, Batch& out)
{
    const mqtt::CircuitState& s = r.state;
    const history::CircuitImage image = imageOf(s);
    CellMemory& m = t.memory;
    // With another node count the node numbers can't be matched to the old ones, so nothing is
    // compared.
    const bool baseline = m.image && m.image->nodes.size() == image.nodes.size();
    // Taken before the memory is overwritten below; it decides at the end whether the memory is
    // handed out.
    const bool sameState = sameImage(m.image, image) && m.live == s.live && m.firstOut == s.firstOut;
    // The nodes this read made first-out: their changes of the read carry the flag.
    std::vector<int16_t> entered;
    if (baseline)
        for (const int16_t node : s.firstOut)
            if (!holds(m.firstOut, node)) entered.push_back(node);
    // The batch may already hold events; those of this read begin here, and the search for marked
    // nodes must not look at earlier ones.
    const std::size_t first = out.events.size();
    t.sink = &out.events;
    t.changes.addRead(image, entered);
    if (baseline && m.live != s.live) t.changes.addLive(s.live, image.at);
    if (baseline) {
        // A node made first-out by a read without another change of its own, and one that is no
        // longer first-out (acknowledged, everything ready), get an event of their own.
        const auto stateOf = [&](int16_t node) { return image.nodes[static_cast<std::size_t>(node - 1)].displayState; };
        // If node 5 becomes first-out and addRead already reported a change of node 5, that event
        // is enough; otherwise a separate event from 0 to 1 is added.
        for (const int16_t node : entered) {
            const bool marked = std::any_of(out.events.begin() + static_cast<std::ptrdiff_t>(first), out.events.end(),
                                            [&](const StoredEvent& e) { return e.event.node == node; });
            if (!marked) out.events.push_back({m.cell, {image.at, node, kInputFirstOut, {}, 0, 1, stateOf(node), true}});
        }
        for (const int16_t node : m.firstOut)
            if (!holds(s.firstOut, node) && node >= 1 && static_cast<std::size_t>(node) <= image.nodes.size())
                out.events.push_back({m.cell, {image.at, node, kInputFirstOut, {}, 1, 0, stateOf(node)}});
    }
    // A cell judged stale that speaks again is online.
    if (m.presence == mqtt::CellPresence::Stale) presenceChanged(t, mqtt::CellPresence::Online, now, out);
    // Comes after the presence change, which hands out a memory of its own. When a stale cell
    // returns with a new state the batch gets two memories, and the later one holds both changes.
    if (sameState) return;
    m.image = image;
    m.live = s.live;
    m.firstOut = s.firstOut;
    out.cells.push_back(m);
}

// Does nothing when the presence stays the same. A cell without a known presence starts from
// Unknown, so its first status makes an event too.
void CellIntake::presenceChanged(Track& t, mqtt::CellPresence to, Time now, Batch& out)
{
    CellMemory& m = t.memory;
    if (m.presence == to) return;
    const auto from = static_cast<int16_t>(m.presence.value_or(mqtt::CellPresence::Unknown));
    out.events.push_back({m.cell, {now, history::kCircuit, kInputPresence, {}, from, static_cast<int16_t>(to), 0}});
    m.presence = to;
    out.cells.push_back(m);
}

// Silence is measured on the steady clock, so setting the system clock can't make a cell stale;
// now merely dates the event. Silence of exactly staleAfter is enough, and a cell already stale or
// offline is passed over.
void CellIntake::judgeStale(Time now, SteadyTime steadyNow, std::chrono::milliseconds staleAfter, Batch& out)
{
    now = std::chrono::floor<std::chrono::milliseconds>(now);
    for (auto& [name, t] : cells_)
        if (t->memory.presence == mqtt::CellPresence::Online && steadyNow - t->lastState >= staleAfter)
            presenceChanged(*t, mqtt::CellPresence::Stale, now, out);
}

}  // namespace quv::historian
