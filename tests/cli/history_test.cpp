// history over a database the historian filled: the events as CSV (RFC 4180, CR LF, English
// names, first-out) or JSON lines, their filters, the drop ranking, and what the command refuses.
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "common/quvtest.h"
#include "historian/historystore.h"
#include "history/historycsv.h"

namespace quv::test {
namespace {

using historian::StoredEvent;

// Builds one row for the store. The time is floored to whole milliseconds because the system
// clock's type may be finer, and the field between input and oldValue stays empty.
StoredEvent event(const std::string& cell, std::chrono::system_clock::time_point t, int16_t node, int16_t input,
                  int16_t oldValue, int16_t newValue, int16_t state, bool firstOut = false)
{
    return {cell, {std::chrono::floor<std::chrono::milliseconds>(t), node, input, {}, oldValue, newValue, state, firstOut}};
}

// Every test gets its own installation and a fresh database of the same eleven events from two
// cells, so the expected counts and rows below all depend on the list in the constructor.
class HistoryCommandTest : public CliTest {
protected:
    HistoryCommandTest()
    {
        db = "sqlite:" + (inst.root() / "history.db").string();
        const auto t = *history::parseIsoTime("2026-12-26T09:12:03.250Z");
        // The offsets give the times 03.250, 03.251, 03.851, 03.950, 05.250 and 06.250. Several
        // events share a time on purpose: they are expected back in the order they stand here, so
        // reordering them changes the CSV test.
        const std::vector<StoredEvent> events = {
            event("hall1-cell1", t, 0, historian::kInputPresence, 3, 0, 0),
            event("hall1-cell1", t + std::chrono::milliseconds(1), 2, 7, 0, 1, 1, true),
            event("hall1-cell1", t + std::chrono::milliseconds(601), 4, 7, 0, 1, 1),
            event("hall1-cell1", t + std::chrono::milliseconds(601), 0, history::kInputLive, 1, 0, 0),
            event("hall2, \"east\"", t + std::chrono::milliseconds(700), 1, 1, 0, 1, 3),
            event("hall1-cell1", t + std::chrono::seconds(2), 2, 7, 1, 0, 0),
            event("hall1-cell1", t + std::chrono::seconds(2), 4, 7, 1, 0, 0),
            event("hall1-cell1", t + std::chrono::seconds(2), 2, 0, 1, 0, 0),
            event("hall1-cell1", t + std::chrono::seconds(2), 0, history::kInputProtocol, 5, 0, 0),
            event("hall1-cell1", t + std::chrono::seconds(2), 2, historian::kInputFirstOut, 1, 0, 0),
            event("hall1-cell1", t + std::chrono::seconds(3), 2, 7, 0, 1, 1),
        };
        // The file does not exist yet and opening for Intake creates it, whereas cmdHistory
        // refuses a database that is not there.
        historian::openStore(historian::parseDatabaseUrl(db, "/"), historian::HistoryStore::Use::Intake)->write({events, {}});
    }
    // Joins the lines with LF again. run() splits at LF only, so a CR stays at the end of its line
    // and the expected texts can check for CR LF.
    std::string text(const Output& o) const
    {
        std::string s;
        for (const auto& l : o.lines) s += l + "\n";
        return s;
    }

    std::string db;
};

TEST_F(HistoryCommandTest, PrintsTheEventsAsCsvInTimeOrder)
{
    const Output o = run(cli::cmdHistory, {"--db", db});
    EXPECT_EQ(o.rc, 0);
    // The cell name hall2, "east" holds a comma and quotes, so its field is quoted and each inner
    // quote doubled. Rows without an ordinary input print a name such as presence or live in the
    // input column.
    EXPECT_EQ(text(o),
              "time,cell,node,input,old,new,state,first_out\r\n"
              "2026-12-26T09:12:03.250Z,hall1-cell1,0,presence,3,0,0,0\r\n"
              "2026-12-26T09:12:03.251Z,hall1-cell1,2,External e-stop,0,1,1,1\r\n"
              "2026-12-26T09:12:03.851Z,hall1-cell1,4,External e-stop,0,1,1,0\r\n"
              "2026-12-26T09:12:03.851Z,hall1-cell1,0,live,1,0,0,0\r\n"
              "2026-12-26T09:12:03.950Z,\"hall2, \"\"east\"\"\",1,Enabling panic,0,1,3,0\r\n"
              "2026-12-26T09:12:05.250Z,hall1-cell1,2,External e-stop,1,0,0,0\r\n"
              "2026-12-26T09:12:05.250Z,hall1-cell1,4,External e-stop,1,0,0,0\r\n"
              "2026-12-26T09:12:05.250Z,hall1-cell1,2,display state,1,0,0,0\r\n"
              "2026-12-26T09:12:05.250Z,hall1-cell1,0,error protocol,5,0,0,0\r\n"
              "2026-12-26T09:12:05.250Z,hall1-cell1,2,first-out,1,0,0,0\r\n"
              "2026-12-26T09:12:06.250Z,hall1-cell1,2,External e-stop,0,1,1,0\r\n");
}

TEST_F(HistoryCommandTest, FiltersAndJson)
{
    struct Case {
        cli::Args args;
        // Equals the number of output lines, since JSON lines have no header as the CSV has.
        std::size_t events;
    };
    // Both time bounds are inclusive: from 03.851 to 03.950 come the two events at 03.851 and the
    // one at 03.950, so 3. From 09:12:05 on there are the five at 05.250 and the one at 06.250, so
    // 6. Node 0 has presence, live and error protocol, so 3.
    const Case cases[] = {
        {{"--cell", "hall2, \"east\""}, 1},
        {{"--cell", "hall1-cell1", "--node", "4"}, 2},
        {{"--node", "0"}, 3},
        {{"--since", "2026-12-26T09:12:05Z"}, 6},
        {{"--since", "2026-12-26T09:12:03.851Z", "--until", "2026-12-26T09:12:03.950Z"}, 3},
        {{"--until", "2026-12-25"}, 0},
        // Spans back from now: the events lie days before it.
        {{"--since", "-1h"}, 0},
        {{"--since", "-36500d"}, 11},
    };
    for (const Case& c : cases) {
        cli::Args args = {"--db", db, "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Output o = run(cli::cmdHistory, args);
        EXPECT_EQ(o.lines.size(), c.events) << c.args.front() << " " << c.args.back();
    }
    const Output o = run(cli::cmdHistory, {"--format", "json", "--db", db, "--node", "2", "--until", "2026-12-26T09:12:03.251Z"});
    ASSERT_EQ(o.lines.size(), 1u);
    // JSON gives the input both by name and by number, and first-out as a boolean where the CSV
    // prints 1 or 0.
    EXPECT_EQ(o.lines[0],
              "{\"time\":\"2026-12-26T09:12:03.251Z\",\"cell\":\"hall1-cell1\",\"node\":2,\"input\":\"External e-stop\","
              "\"inputNo\":7,\"old\":0,\"new\":1,\"state\":1,\"firstOut\":true}");
}

TEST_F(HistoryCommandTest, TopRanksTheInputsThatDroppedMost)
{
    // A drop is a change from 0 to 1 of an ordinary input: node 2 has one at 03.251 and one at
    // 06.250, so 2, and its return to 0 at 05.250 adds nothing. Presence, live and display state
    // changes are not ranked.
    EXPECT_EQ(text(run(cli::cmdHistory, {"--db", db, "top"})),
              "cell,node,input,drops\r\n"
              "hall1-cell1,2,External e-stop,2\r\n"
              "hall1-cell1,4,External e-stop,1\r\n"
              "\"hall2, \"\"east\"\"\",1,Enabling panic,1\r\n");
    // From 09:12:04 on only node 2's drop at 06.250 is left; node 4 merely returns to 0 and gets
    // no row. The word top may stand before or after the options.
    EXPECT_EQ(text(run(cli::cmdHistory, {"top", "--db", db, "--since", "2026-12-26T09:12:04Z"})),
              "cell,node,input,drops\r\nhall1-cell1,2,External e-stop,1\r\n");
    const Output json = run(cli::cmdHistory, {"top", "--db", db, "--cell", "hall1-cell1", "--format", "json"});
    ASSERT_EQ(json.lines.size(), 2u);
    // Without a header the second line is the second rank.
    EXPECT_EQ(json.lines[1], "{\"cell\":\"hall1-cell1\",\"node\":4,\"input\":\"External e-stop\",\"inputNo\":7,\"drops\":1}");
}

TEST_F(HistoryCommandTest, RefusesWhatItCannotTake)
{
    // Each entry breaks one rule: the node range, a number, a time, a span unit, the format, a
    // missing value, a filter that top does not take, an unknown option.
    const cli::Args wrong[] = {
        {},  // no database: neither --db nor [History] Database=
        {"--db", db, "--node", "33"},
        {"--db", db, "--node", "two"},
        {"--db", db, "--since", "yesterday"},
        {"--db", db, "--until", "-1w"},
        {"--db", db, "--format", "xml"},
        {"--db", db, "--cell"},
        {"--db", db, "top", "--node", "2"},
        {"--db", db, "--verbose"},
    };
    for (const auto& args : wrong) EXPECT_THROW(run(cli::cmdHistory, args), cli::UsageError) << ::testing::PrintToString(args);
    // The command line itself is well formed here; it is the kind of database that is refused,
    // hence Failure.
    EXPECT_THROW(run(cli::cmdHistory, {"--db", "mysql://h/d"}), Failure);
    // Caught by hand because the message is checked as well as the type; an exception of another
    // type leaves the test and fails it.
    try {
        run(cli::cmdHistory, {"--db", "sqlite:" + (inst.root() / "none.db").string()});
        ADD_FAILURE() << "a database that is not there was read";
    } catch (const historian::StoreFailure& f) {
        EXPECT_THAT(f.what(), ::testing::HasSubstr("none.db: no history database there"));
    }
    // SQLite by default creates a missing file when it opens one, so a mere query could leave an
    // empty database behind.
    EXPECT_FALSE(std::filesystem::exists(inst.root() / "none.db"));
}

TEST_F(HistoryCommandTest, TheHistorianRefusesWrongUsageBeforeItStarts)
{
    // In turn: no database, a duration of zero, one that is no number, --db without its value, and
    // a word that only the history command takes.
    const cli::Args wrong[] = {{}, {"--db", db, "--for", "0"}, {"--db", db, "--for", "soon"}, {"--db"}, {"--db", db, "top"}};
    for (const auto& args : wrong)
        EXPECT_THROW(run(cli::cmdHistorian, args), cli::UsageError) << ::testing::PrintToString(args);
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the command reads its settings.
    std::ofstream(inst.root() / "quvdiag.conf", std::ios::app) << "[History]\nKeepDays=0\n";
    // Database and duration are valid this time, which leaves KeepDays=0 as the only thing to
    // refuse; the message has to quote it.
    EXPECT_TRUE(failsWith([&] { run(cli::cmdHistorian, {"--db", db, "--for", "1"}); }, errInvalidProperty, "KeepDays=0"));
}

// [History] Database= of the settings is the database when --db names none.
TEST_F(HistoryCommandTest, TakesTheDatabaseOfTheSettings)
{
    // The relative path has to lead to the history.db in the installation's folder, the one the
    // fixture filled.
    std::ofstream(inst.root() / "quvdiag.conf", std::ios::app) << "[History]\nDatabase=sqlite:history.db\n";
    // The CSV header and node 4's two events make three lines.
    EXPECT_EQ(run(cli::cmdHistory, {"--node", "4"}).lines.size(), 3u);
}

}  // namespace
}  // namespace quv::test
