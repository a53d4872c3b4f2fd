// A remote cell's window with a historian ([History] Database=): the cell's last day, as the
// historian kept it, comes before what the window polls itself, named in the display's language;
// a database that cannot be read is a line in the error panel, and the window works on.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "common/temp_folder.h"
#include "diagnosis/quvglobal.h"
#include "historian/historystore.h"
#include "historianhistory.h"
#include "history/changehistory.h"
#include "hostcell.h"
#include "hostwindow.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay.h"

namespace quv::test {
namespace {

using namespace std::chrono_literals;

history::HistoryEvent change(std::chrono::system_clock::time_point t, int16_t node, int16_t input, int16_t from, int16_t to,
                             bool firstOut = false)
{
    return {std::chrono::floor<std::chrono::milliseconds>(t), node, input, {}, from, to, static_cast<int16_t>(input > 0 ? to : 0),
            firstOut};
}

struct Language {
    const char* name;
    const char* eStop;     // input 7
    const char* presence;  // the historian's presence event
};

class HistorianHistoryTest : public ::testing::TestWithParam<Language> {
protected:
    HistorianHistoryTest() : cell(GetParam().name) { resetQuvGlobal(); }
    ~HistorianHistoryTest() override { resetQuvGlobal(); }

    host::HostWindow& window(const std::string& database)
    {
        host::HostOptions o;
        o.sim = true;
        o.remember = false;
        o.cell = "hall1-cell1";
        o.earlierHistory = host::historianLastDay(historian::parseDatabaseUrl(database, "/"));
        window_ = std::make_unique<host::HostWindow>(o);
        window_->show();
        window_->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->earlierHistoryPending(); }, 10000));
        return *window_;
    }

    Cell cell;
    TempFolder folder;
    std::unique_ptr<host::HostWindow> window_;
};

TEST_P(HistorianHistoryTest, TheCellsLastDayComesFirst)
{
    const std::string db = "sqlite:" + (folder.path() / "history.db").string();
    const auto now = std::chrono::system_clock::now();
    const auto dayAgo = now - 24h;
    const std::vector<historian::StoredEvent> kept = {
        {"hall1-cell1", change(dayAgo - 1min, 2, 7, 0, 1)},  // more than a day ago
        {"hall1-cell1", change(dayAgo + 1min, 0, historian::kInputPresence, 3, 0)},
        {"hall1-cell1", change(now - 2h, 2, 7, 0, 1, true)},
        {"hall1-cell2", change(now - 2h, 2, 7, 0, 1)},  // another cell
        {"hall1-cell1", change(now - 1h, 2, 7, 1, 0)},
        {"hall1-cell1", change(now + 1h, 4, 7, 0, 1)},  // after the window opened: its own to see
    };
    historian::openStore(historian::parseDatabaseUrl(db, "/"), historian::HistoryStore::Use::Intake)->write({kept, {}});

    const auto& events = window(db).changeHistory().events();
    ASSERT_GE(events.size(), 3u);
    std::vector<history::HistoryEvent> expected = {kept[1].event, kept[2].event, kept[4].event};
    expected[0].inputText = GetParam().presence;
    expected[1].inputText = expected[2].inputText = GetParam().eStop;
    EXPECT_EQ(std::vector<history::HistoryEvent>(events.begin(), events.begin() + 3), expected);
    // What the window itself saw of the cell comes after them.
    for (std::size_t i = 3; i < events.size(); ++i) EXPECT_GE(events[i].at, kept[4].event.at);
}

TEST_P(HistorianHistoryTest, ADatabaseThatCannotBeReadIsALineOfTheErrorPanel)
{
    host::HostWindow& w = window("sqlite:" + (folder.path() / "none.db").string());
    auto* list = w.findChild<QListWidget*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() > 0; }, 5000));
    const QString line = list->item(list->count() - 1)->text();
    EXPECT_TRUE(line.contains("none.db: no history database there")) << line.toStdString();
    EXPECT_TRUE(w.display().display().bIsRun());
}

INSTANTIATE_TEST_SUITE_P(Languages, HistorianHistoryTest,
                         ::testing::Values(Language{"en", "External e-stop", "presence"},
                                           Language{"de", "Externer Not-Halt", "Verbindung"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quv::test
