// history [--db URL] [--cell C] [--node N] [--since T] [--until T] [--format csv|json]
// history [--db URL] top [--cell C] [--since T] [--until T] [--format csv|json]
// The historian's events in time order, or the inputs that dropped most (docs/historian.md).
#include <charconv>
#include <iostream>

#include "commands.h"
#include "historian/eventnames.h"
#include "historian/historystore.h"
#include "historian/querytime.h"
#include "historiandb.h"
#include "history/historycsv.h"
#include "platform/platform.h"
#include "support/json.h"

namespace quv::cli {

namespace {

// RFC 4180: CR LF after every record.
constexpr const char* kLineEnd = "\r\n";

const char* kUsage = "history takes [--db URL] [top] [--cell C] [--node N] [--since T] [--until T] [--format csv|json]";

// Accepts the text only when all of it is one decimal number from 0 to 32. Node 0 is let through
// because it selects the cell's own events.
int16_t nodeOf(const std::string& text)
{
    int n = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Each test stops a different input: ec catches empty text, a leading blank or plus sign and a
    // number too large for int; the end pointer catches trailing characters, as in 12x, where
    // parsing stops at x with n = 12; the range test catches -1 and 33. What passes fits int16_t,
    // so the cast below loses nothing.
    if (ec != std::errc{} || end != text.data() + text.size() || n < 0 || n > 32)
        throw UsageError{"--node takes a node number from 1 to 32 (0: the cell's own events), not '" + text + "'"};
    return static_cast<int16_t>(n);
}

// Spans back are resolved against the now passed in, not a clock read here, so both ends of a
// query can be measured from the same instant.
historian::Time timeOf(const std::string& option, const std::string& text, historian::Time now)
{
    const auto t = historian::parseQueryTime(text, now);
    if (!t)
        throw UsageError{option + " takes an ISO time (2026-12-26T09:12:03.250Z, 2026-12-26T09:12:03Z, 2026-12-26) or a span back "
                                  "(-90s, -30m, -24h, -7d), not '" + text + "'"};
    return *t;
}

// Writes each event as the store hands it over, without collecting them first. The JSON form is
// one object per line, not an array, so a reader can take it line by line.
void printEvents(historian::HistoryStore& store, const historian::EventQuery& query, bool json, std::ostream& out)
{
    const historian::EventNames names = historian::EventNames::english(platform::current().settings().catalogues);
    // Written before the query runs, so a CSV result without events still has its heading. The
    // column order must match the fields written below.
    if (!json) out << "time,cell,node,input,old,new,state,first_out" << kLineEnd;
    store.visitEvents(query, [&](const historian::StoredEvent& s) {
        const history::HistoryEvent& e = s.event;
        if (json) {
            JsonWriter w;
            w.beginObject()
                .key("time").value(history::isoTime(e.at))
                .key("cell").value(s.cell)
                .key("node").value(e.node)
                .key("input").value(names.of(e.input))
                .key("inputNo").value(e.input)
                .key("old").value(e.oldValue)
                .key("new").value(e.newValue)
                .key("state").value(e.state)
                .key("firstOut").value(e.firstOut)
                .endObject();
            out << w.str() << "\n";
        } else {
            // Only the cell and the input name are free text that may need CSV quoting. The input
            // number appears in the JSON form alone.
            out << history::isoTime(e.at) << ',' << history::csvField(s.cell) << ',' << e.node << ','
                << history::csvField(names.of(e.input)) << ',' << e.oldValue << ',' << e.newValue << ',' << e.state << ','
                << (e.firstOut ? 1 : 0) << kLineEnd;
        }
    });
}

void printDrops(historian::HistoryStore& store, const historian::EventQuery& query, bool json, std::ostream& out)
{
    const historian::EventNames names = historian::EventNames::english(platform::current().settings().catalogues);
    if (!json) out << "cell,node,input,drops" << kLineEnd;
    for (const historian::DropCount& c : store.drops(query)) {
        if (json) {
            JsonWriter w;
            w.beginObject()
                .key("cell").value(c.cell)
                .key("node").value(c.node)
                .key("input").value(names.of(c.input))
                .key("inputNo").value(c.input)
                .key("drops").value(c.drops)
                .endObject();
            out << w.str() << "\n";
        } else {
            out << history::csvField(c.cell) << ',' << c.node << ',' << history::csvField(names.of(c.input)) << ','
                << c.drops << kLineEnd;
        }
    }
}

}  // namespace

int cmdHistory(const Args& args, std::ostream& out)
{
    std::optional<std::string> db;
    historian::EventQuery query;
    bool top = false, json = false;
    // Read once for the whole command: --since -24h --until -1h spans exactly 23 hours.
    const historian::Time now = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option standing last without its value matches no branch below and ends in the usage
        // error, which names it.
        const bool hasValue = i + 1 < args.size();
        if (a == "top") top = true;
        else if (a == "--db" && hasValue) db = args[++i];
        else if (a == "--cell" && hasValue) query.cell = args[++i];
        else if (a == "--node" && hasValue) query.node = nodeOf(args[++i]);
        else if (a == "--since" && hasValue) query.since = timeOf(a, args[++i], now);
        else if (a == "--until" && hasValue) query.until = timeOf(a, args[++i], now);
        else if (a == "--format" && hasValue && (args[i + 1] == "csv" || args[i + 1] == "json")) json = args[++i] == "json";
        else throw UsageError{std::string(kUsage) + ", not '" + a + "'"};
    }
    // Tested after the loop, so top and --node are refused together in either order, and before
    // the store is opened.
    if (top && query.node) throw UsageError{"history top counts the drops of every node: --node does not apply"};
    const auto settings = historian::loadHistorianSettings(platform::current().settings().file);
    const auto store = historian::openStore(databaseOf(db, settings, "history"), historian::HistoryStore::Use::Query);
    if (top) printDrops(*store, query, json, out);
    else printEvents(*store, query, json, out);
    out << std::flush;
    return 0;
}

}  // namespace quv::cli
