// The history panel lists the events newest first, filters them by node and input, counts the
// chosen input's drops, tells which node an event belongs to, and its timeline draws each drop
// of the chosen node as a bar and the spans that were not live shaded. It follows the ring by
// the rows a change adds and drops, shows the newest events after the ring wrapped, does nothing
// while hidden, and shows whole what it cuts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <filesystem>

#include "elidedlabel.h"
#include "elidedtext.h"
#include "history/changehistory.h"
#include "historymodel.h"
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
        panel->show();
        panel->timeline().resize(600, 12 * 16 + 20);
        panel->timeline().setNow(t0 + 10s);
        panel->timeline().setSpan(10s);
    }

    void choose(QComboBox& box, int data) { box.setCurrentIndex(box.findData(data)); }
    QString cell(int row, int column) const { return panel->model().index(row, column).data().toString(); }
    int rows() const { return panel->model().rowCount(); }

    const std::chrono::system_clock::time_point t0 = std::chrono::system_clock::time_point{} + 24h * 20000;
    history::ChangeHistory h;
    std::unique_ptr<host::HistoryPanel> panel;
};

TEST_F(HistoryPanelTest, ListsNewestFirstAndFiltersByNodeAndInput)
{
    ASSERT_EQ(rows(), 9) << "seven input changes and two changes of liveness";
    EXPECT_EQ(cell(0, host::HistoryModel::Node), "-") << "the newest: live again";
    EXPECT_EQ(cell(2, host::HistoryModel::Node), "4");

    choose(panel->nodeFilter(), 2);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, host::HistoryModel::Change), QString("0 \u2192 1"));

    choose(panel->nodeFilter(), 4);
    choose(panel->inputFilter(), 7);
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(panel->statsText(), "3 drops, shortest 40 ms, longest 300 ms");

    // New events reach the list at its top as they are kept, and the counts follow.
    CircuitImage image;
    image.at = t0 + 7s;
    image.nodes.resize(4);
    image.nodes[3].states[6] = true;
    h.addRead(image);
    ASSERT_EQ(rows(), 7);
    EXPECT_EQ(cell(0, host::HistoryModel::Time).right(12), "00:00:07.000") << cell(0, host::HistoryModel::Time).toStdString();
    EXPECT_EQ(panel->statsText(), "4 drops, shortest 40 ms, longest 300 ms");
}

TEST_F(HistoryPanelTest, ChoosingAnEventTellsItsNode)
{
    QSignalSpy chosen(panel.get(), &host::HistoryPanel::nodeChosen);
    panel->list().setCurrentIndex(panel->model().index(2, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 4);
}

// A ring of five that wraps: after each read the list holds exactly the ring's events, newest
// first, reached by rows added on top and dropped at the bottom, never by a reset; with a filter
// the rows of dropped events go too.
TEST_F(HistoryPanelTest, AfterTheRingWrappedTheListShowsTheNewestEvents)
{
    history::ChangeHistory ring(5);
    host::HistoryPanel small(ring);
    small.setNodeCount(2);
    small.show();
    CircuitImage image;
    image.at = t0;
    image.nodes.resize(2);
    ring.addRead(image);
    host::HistoryModel& model = small.model();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const auto shownEvents = [&] {
        std::vector<history::HistoryEvent> shown;
        for (int r = 0; r < model.rowCount(); ++r) shown.push_back(*model.eventAt(r));
        return shown;
    };
    const auto ringNewestFirst = [&] { return std::vector<history::HistoryEvent>(ring.events().rbegin(), ring.events().rend()); };
    // Node 1's input 1 bounces; every third read node 2's input 2 changes too: reads of one and
    // of two events, so that the ring wraps by one and by two.
    for (int read = 1; read <= 17; ++read) {
        SCOPED_TRACE(read);
        image.at = t0 + read * 100ms;
        image.nodes[0].states[0] = read % 2 != 0;
        if (read % 3 == 0) image.nodes[1].states[1] = !image.nodes[1].states[1];
        ring.addRead(image);
        ASSERT_EQ(shownEvents(), ringNewestFirst());
    }
    EXPECT_EQ(resets.count(), 0) << "each read adds and drops rows";
    EXPECT_GT(inserted.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_EQ(model.index(0, host::HistoryModel::Time).data().toString().right(12), "00:00:01.700");

    // Only node 2: its rows go as the ring drops them.
    choose(small.nodeFilter(), 2);
    const auto node2 = [&] {
        std::vector<history::HistoryEvent> r;
        for (auto it = ring.events().rbegin(); it != ring.events().rend(); ++it)
            if (it->node == 2) r.push_back(*it);
        return r;
    };
    ASSERT_FALSE(node2().empty());
    EXPECT_EQ(shownEvents(), node2());
    for (int read = 18; read <= 22; ++read) {
        SCOPED_TRACE(read);
        image.at = t0 + read * 100ms;
        image.nodes[0].states[0] = read % 2 != 0;
        ring.addRead(image);
        EXPECT_EQ(shownEvents(), node2());
    }
    EXPECT_EQ(model.rowCount(), 0) << "the ring holds node 1's bounces only";
}

// Hidden, the panel follows nothing: the list keeps its rows however the ring moves on, and
// catches up when shown, also after more events than the ring holds.
TEST_F(HistoryPanelTest, HiddenItDoesNothingAndCatchesUpWhenShown)
{
    history::ChangeHistory ring(4);
    host::HistoryPanel small(ring);
    small.show();
    CircuitImage image;
    image.at = t0;
    image.nodes.resize(1);
    ring.addRead(image);
    const auto read = [&](int n) {
        image.at += 100ms;
        image.nodes[0].states[static_cast<std::size_t>(n % 12)] = !image.nodes[0].states[static_cast<std::size_t>(n % 12)];
        ring.addRead(image);
    };
    read(0);
    read(1);
    ASSERT_EQ(small.model().rowCount(), 2);
    small.hide();
    QSignalSpy changes(&small.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&small.model(), &QAbstractItemModel::modelReset);
    read(2);
    small.refresh();
    EXPECT_EQ(small.model().rowCount(), 2);
    EXPECT_EQ(changes.count() + resets.count(), 0) << "nothing while hidden";

    small.show();
    ASSERT_EQ(small.model().rowCount(), 3);
    EXPECT_EQ(*small.model().eventAt(0), ring.events().back());
    EXPECT_EQ(resets.count(), 0) << "one event behind: a row, not a reset";

    small.hide();
    for (int n = 3; n < 12; ++n) read(n);
    small.show();
    ASSERT_EQ(small.model().rowCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(*small.model().eventAt(r), ring.events()[static_cast<std::size_t>(3 - r)]) << r;
}

// What the panel cuts it shows whole in a tooltip: the hint beside the filters, a filter's
// chosen text, a heading, a cell; what fits has none.
TEST_F(HistoryPanelTest, TextsThatDoNotFitEndInAnEllipsisAndShowWholeInTheirTooltip)
{
    const auto tipOver = [](QWidget& w, QPoint at) {
        // A tip fades out for a moment after it is hidden.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        QHelpEvent help(QEvent::ToolTip, at, w.mapToGlobal(at));
        QApplication::sendEvent(&w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    auto* hint = panel->findChild<host::ElidedLabel*>("historyStats");
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(hint->fullText(), "Choose a node and an input to count its drops");
    panel->resize(900, 500);
    QApplication::processEvents();
    EXPECT_FALSE(hint->elided()) << hint->width();
    EXPECT_EQ(tipOver(*hint, {4, 4}), QString());
    // At 320 pixels the filters leave the hint a few characters.
    panel->resize(320, 500);
    QApplication::processEvents();
    EXPECT_LT(hint->width(), hint->fontMetrics().horizontalAdvance(hint->fullText()));
    EXPECT_TRUE(hint->elided());
    EXPECT_EQ(tipOver(*hint, {4, 4}), hint->fullText());
    EXPECT_LE(panel->minimumSizeHint().width(), 320) << "the panel fits a small screen";

    auto& inputs = static_cast<host::ElidedComboBox&>(panel->inputFilter());
    panel->setInputNames({"Emergency stop of the second operator panel", "Door"});
    choose(inputs, 2);
    EXPECT_FALSE(inputs.elided());
    EXPECT_EQ(tipOver(inputs, inputs.rect().center()), QString());
    choose(inputs, 1);
    EXPECT_TRUE(inputs.elided()) << inputs.width() << " for " << inputs.currentText().toStdString();
    EXPECT_EQ(tipOver(inputs, inputs.rect().center()), inputs.currentText());

    // At 320 pixels the columns share the list's width, none hidden beyond a scroll bar: the
    // input's name keeps the least, the time gives up some of its room; each cuts its text and
    // shows it whole in its tooltip.
    QTreeView& list = panel->list();
    choose(inputs, 0);
    choose(panel->nodeFilter(), 4);
    const QModelIndex input = panel->model().index(0, host::HistoryModel::Input);
    const QModelIndex time = panel->model().index(0, host::HistoryModel::Time);
    ASSERT_EQ(input.data().toString(), "input 7");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.header()->length() <= list.viewport()->width(); }, 2000))
        << list.header()->length() << " in " << list.viewport()->width();
    EXPECT_EQ(tipOver(*list.viewport(), list.visualRect(input).center()), input.data().toString());
    EXPECT_EQ(tipOver(*list.viewport(), list.visualRect(time).center()), time.data().toString());
    const int x = list.header()->sectionViewportPosition(host::HistoryModel::Input) + 5;
    EXPECT_EQ(tipOver(*list.header()->viewport(), {x, list.header()->height() / 2}), "Input");
    // Wide, every column has its own width again, and the time fits it.
    panel->resize(900, 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.viewport()->width() > 800; }, 2000));
    EXPECT_EQ(tipOver(*list.viewport(), list.visualRect(time).center()), QString()) << "the time fits its column";
    EXPECT_GT(list.header()->sectionSize(host::HistoryModel::Input), 200) << "the name takes the rest";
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
