// The history panel lists the events newest first, filters them by node and input, counts the
// chosen input's drops, tells which node an event belongs to, and its timeline draws each drop
// of the chosen node as a bar and the spans that were not live shaded.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeWidget>
#include <filesystem>

#include "history/changehistory.h"
#include "platform/catalogue.h"
#include "support/language.h"
#include "historypanel.h"
#include "timelineview.h"

namespace quv::test {
namespace {

using namespace std::chrono_literals;
using history::CircuitImage;

class HistoryPanelTest : public ::testing::Test {
protected:
    ~HistoryPanelTest() override { setLanguageLibrary(previous); }
    std::shared_ptr<LanguageLibrary> previous = languageLibrary();
    HistoryPanelTest()
    {
        // Node 4 input 7 bounces three times (40, 300 and 120 ms); node 2 input 1 drops once.
        CircuitImage base;
        base.at = t0;
        base.nodes.resize(4);
        h.addRead(base);
        struct Step {
            int node, input, ms;
            bool down;
        };
        const Step steps[] = {{4, 7, 1000, true}, {4, 7, 1040, false}, {4, 7, 2000, true}, {4, 7, 2300, false},
                              {2, 1, 2500, true}, {4, 7, 3000, true}, {4, 7, 3120, false}};
        CircuitImage image = base;
        for (const auto& s : steps) {
            image.at = t0 + std::chrono::milliseconds(s.ms);
            image.nodes[static_cast<std::size_t>(s.node - 1)].states[static_cast<std::size_t>(s.input - 1)] = s.down;
            h.addRead(image);
        }
        h.addLive(false, t0 + 5s);
        h.addLive(true, t0 + 6s);
        // The shipped English texts, so that the panel's texts read as an operator sees them.
        setLanguageLibrary(std::make_shared<platform::PoCatalogue>(std::filesystem::path(QUVDIAG_SOURCE_DIR) / "data" / "lang", "en"));
        panel = std::make_unique<host::HistoryPanel>(h);
        panel->setNodeCount(4);
        panel->resize(800, 500);
        panel->timeline().resize(600, 12 * 16 + 20);
        panel->timeline().setNow(t0 + 10s);
        panel->timeline().setSpan(10s);
    }

    void choose(QComboBox& box, int data) { box.setCurrentIndex(box.findData(data)); }

    const std::chrono::system_clock::time_point t0 = std::chrono::system_clock::time_point{} + 24h * 20000;
    history::ChangeHistory h;
    std::unique_ptr<host::HistoryPanel> panel;
};

TEST_F(HistoryPanelTest, ListsNewestFirstAndFiltersByNodeAndInput)
{
    QTreeWidget& list = panel->list();
    ASSERT_EQ(list.topLevelItemCount(), 9) << "seven input changes and two changes of liveness";
    EXPECT_EQ(list.topLevelItem(0)->text(1), "-") << "the newest: live again";
    EXPECT_EQ(list.topLevelItem(2)->text(1), "4");

    choose(panel->nodeFilter(), 2);
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(3), QString("0 \u2192 1"));

    choose(panel->nodeFilter(), 4);
    choose(panel->inputFilter(), 7);
    EXPECT_EQ(list.topLevelItemCount(), 6);
    EXPECT_EQ(panel->statsText(), "3 drops, shortest 40 ms, longest 300 ms");

    // New events reach the list at its top with the next refresh.
    CircuitImage image;
    image.at = t0 + 7s;
    image.nodes.resize(4);
    image.nodes[3].states[6] = true;
    h.addRead(image);
    panel->refresh();
    ASSERT_EQ(list.topLevelItemCount(), 7);
}

TEST_F(HistoryPanelTest, ChoosingAnEventTellsItsNode)
{
    QSignalSpy chosen(panel.get(), &host::HistoryPanel::nodeChosen);
    panel->list().setCurrentItem(panel->list().topLevelItem(2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 4);
}

TEST_F(HistoryPanelTest, TheTimelineDrawsEveryDropAndTheSpansNotLive)
{
    host::TimelineView& t = panel->timeline();
    t.setNode(4);
    QImage picture(t.size(), QImage::Format_RGB32);
    t.render(&picture);
    const QList<QRect> bars = t.bars(7);
    ASSERT_EQ(bars.size(), 3);
    // Ordered in time, the 300 ms drop the widest.
    EXPECT_LT(bars[0].right(), bars[1].left());
    EXPECT_GT(bars[1].width(), bars[0].width());
    EXPECT_GT(bars[1].width(), bars[2].width());
    EXPECT_TRUE(t.bars(1).isEmpty()) << "node 4's input 1 never dropped";
    ASSERT_EQ(t.notLiveSpans().size(), 1);
    EXPECT_GT(t.notLiveSpans().front().left(), bars[2].right());

    // The pixels: a bar is drawn in the drop colour, the lane above it is not.
    const QPoint inBar = bars[1].center();
    EXPECT_EQ(QColor(picture.pixel(inBar)), QColor(200, 30, 30));
    EXPECT_NE(QColor(picture.pixel(inBar.x(), bars[1].top() - 8)), QColor(200, 30, 30));
}

}  // namespace
}  // namespace quv::test
