/*
 * Turns the events of a change history into a filtered list, drop statistics and a timeline. The
 * owner calls refresh() after the history has grown; a changed node count, input name or filter
 * gets there too and forces a full rebuild. shown_ carries the state between calls: it counts the
 * events already looked at, and SIZE_MAX marks the list as stale. The history is held by reference
 * and read at each refresh, so it must outlive the panel.
 */
#include "historypanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "history/changehistory.h"
#include "support/language.h"
#include "timelineview.h"

namespace quv::host {

namespace {

// The text of a catalogue key, the key itself when the lookup fails.
QString text(const std::string& key)
{
    // A key may carry a parameter after '|'. If the lookup throws, only the part before it is
    // shown: "QuvDiagHistNodeNo|3" gives "QuvDiagHistNodeNo".
    try {
        return QString::fromStdString(GetDBString(key));
    } catch (...) {
        return QString::fromStdString(key.substr(0, key.find('|')));
    }
}

QString duration(std::chrono::milliseconds d) { return QString::number(d.count()) + QStringLiteral(" ms"); }

QString when(std::chrono::system_clock::time_point t)
{
    // Finer fractions than a millisecond are cut off; the text is in local time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

struct SpanChoice {
    const char* key;
    std::chrono::milliseconds span;
};
constexpr SpanChoice kSpans[] = {
    {"QuvDiagHistSpan1Min", std::chrono::minutes(1)},
    {"QuvDiagHistSpan10Min", std::chrono::minutes(10)},
    {"QuvDiagHistSpan1Hour", std::chrono::hours(1)},
    {"QuvDiagHistSpan1Day", std::chrono::hours(24)},
};

}  // namespace

HistoryPanel::HistoryPanel(const history::ChangeHistory& history, QWidget* parent) : QWidget(parent), history_(history)
{
    setObjectName("historyPanel");
    nodeFilter_ = new QComboBox(this);
    nodeFilter_->setObjectName("historyNode");
    inputFilter_ = new QComboBox(this);
    inputFilter_->setObjectName("historyInput");
    span_ = new QComboBox(this);
    span_->setObjectName("historySpan");
    for (const auto& s : kSpans) span_->addItem(text(s.key));
    span_->setCurrentIndex(1);
    stats_ = new QLabel(this);
    stats_->setObjectName("historyStats");
    // The panel shares the window's width with the display: it asks for little of its own.
    for (QComboBox* box : {nodeFilter_, inputFilter_, span_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
    }
    // Ignored across: a long statistics text is cut off rather than widening the panel.
    stats_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    list_ = new QTreeWidget(this);
    list_->setObjectName("historyList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({text("QuvDiagHistTime"), text("QuvDiagHistNode"), text("QuvDiagHistInput"),
                            text("QuvDiagHistChange"), text("QuvDiagHistStateCol")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    timeline_ = new TimelineView(history_, this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(nodeFilter_);
    filters->addWidget(inputFilter_);
    filters->addWidget(span_);
    filters->addWidget(stats_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(list_, 3);
    layout->addWidget(timeline_, 2);

    // Below the display it shares the window's height: the display keeps its share however small
    // the window, and the panel's parts shrink (the list scrolls) instead of pushing it away.
    setMinimumSize(1, 1);

    connect(nodeFilter_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        // Rows already listed were picked by the old filter, so appending is not enough; SIZE_MAX
        // makes refresh() start over.
        shown_ = SIZE_MAX;
        refresh();
    });
    connect(inputFilter_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        shown_ = SIZE_MAX;
        refresh();
    });
    connect(span_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        // The combo box reports index -1 when it has no current entry, which must not index
        // kSpans.
        if (i >= 0 && i < static_cast<int>(std::size(kSpans))) timeline_->setSpan(kSpans[i].span);
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The current item is null when the list loses its rows, as in a rebuild.
        if (!item) return;
        const int node = item->data(1, Qt::UserRole).toInt();
        if (node > 0) {
            // From here on refresh() no longer moves the timeline to the latest changed node; a
            // node set in the filter still takes precedence.
            timelineChosen_ = true;
            timeline_->setNode(node);
            Q_EMIT nodeChosen(node);
        }
    });
    fillFilters();
    refresh();
}

void HistoryPanel::setNodeCount(int count)
{
    if (count == nodeCount_) return;
    nodeCount_ = count;
    fillFilters();
}

void HistoryPanel::setInputNames(const QStringList& names)
{
    if (names == inputNames_) return;
    inputNames_ = names;
    timeline_->setInputNames(names);
    fillFilters();
}

void HistoryPanel::fillFilters()
{
    // The choices are read before clear() loses them. On the first call the boxes are empty and
    // both give 0, which stands for no filter.
    const int node = chosenNode();
    const int input = chosenInput();
    // Without the blockers, clearing and refilling would run refresh() on half-filled boxes.
    QSignalBlocker a(nodeFilter_), b(inputFilter_);
    nodeFilter_->clear();
    nodeFilter_->addItem(text("QuvDiagHistAllNodes"), 0);
    for (int i = 1; i <= nodeCount_; ++i) nodeFilter_->addItem(text("QuvDiagHistNodeNo|" + std::to_string(i)), i);
    inputFilter_->clear();
    inputFilter_->addItem(text("QuvDiagHistAllInputs"), 0);
    // Inputs count from 1, names from 0. With five names, inputs 6 to 12 appear as plain numbers.
    for (int i = 1; i <= 12; ++i)
        inputFilter_->addItem(i <= inputNames_.size() ? inputNames_[i - 1] : QString::number(i), i);
    // findData gives -1 for a choice that is gone, such as node 8 after the count fell to 6; the
    // filter then falls back to entry 0, all nodes.
    nodeFilter_->setCurrentIndex(std::max(0, nodeFilter_->findData(node)));
    inputFilter_->setCurrentIndex(std::max(0, inputFilter_->findData(input)));
    shown_ = SIZE_MAX;
    refresh();
}

int HistoryPanel::chosenNode() const { return nodeFilter_->currentData().toInt(); }
int HistoryPanel::chosenInput() const { return inputFilter_->currentData().toInt(); }

QString HistoryPanel::statsText() const { return stats_->text(); }

void HistoryPanel::refresh()
{
    const auto& events = history_.events();
    const int node = chosenNode();
    const int input = chosenInput();
    if (node > 0) {
        timeline_->setNode(node);
    } else if (!timelineChosen_) {
        // Until the operator chooses, the timeline shows the node that changed last.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->node != history::kCircuit) {
                timeline_->setNode(it->node);
                break;
            }
    }
    timeline_->update();
    // Only new events are added; the list is built anew when a filter changed or the ring
    // dropped its oldest.
    const bool rebuild = shown_ == SIZE_MAX || shown_ > events.size() || events.size() == history_.capacity();
    if (rebuild) {
        list_->clear();
        shown_ = 0;
    }
    QList<QTreeWidgetItem*> items;
    // With shown_ at 3 and five events, indexes 3 and 4 are read and put in front in turn, giving
    // 4, 3 above the existing rows.
    for (std::size_t k = shown_; k < events.size(); ++k) {
        const history::HistoryEvent& e = events[k];
        if (node > 0 && e.node != node) continue;
        if (input > 0 && e.input != input) continue;
        if (node > 0 || input > 0) {
            if (e.node == history::kCircuit && input > 0) continue;
        }
        auto* item = new QTreeWidgetItem;
        item->setText(0, when(e.at));
        item->setText(1, e.node == history::kCircuit ? QStringLiteral("-") : QString::number(e.node));
        // The number is kept beside the text because the selection handler needs it and a circuit
        // event shows only "-".
        item->setData(1, Qt::UserRole, e.node);
        item->setText(2, e.input == 0 ? text("QuvDiagHistDisplayState") : QString::fromStdString(e.inputText));
        item->setText(3, QString::number(e.oldValue) + QStringLiteral(" \u2192 ") + QString::number(e.newValue));
        item->setText(4, e.node == history::kCircuit ? QString() : QString::number(e.state));
        items.push_front(item);
    }
    // Counts events looked at, not rows: those the filters skipped are included, or they would be
    // read again.
    shown_ = events.size();
    // Newest first.
    list_->insertTopLevelItems(0, items);

    // Drops are counted for one input of one node, so both filters must be set. Shortest and
    // longest are left out when the history has no value for them.
    if (node > 0 && input > 0) {
        const history::DropStats s = history_.dropStats(static_cast<int16_t>(node), static_cast<int16_t>(input));
        QString t = text("QuvDiagHistDrops|" + std::to_string(s.drops));
        if (s.shortest) t += QStringLiteral(", ") + text("QuvDiagHistShortest|" + duration(*s.shortest).toStdString());
        if (s.longest) t += QStringLiteral(", ") + text("QuvDiagHistLongest|" + duration(*s.longest).toStdString());
        stats_->setText(t);
    } else {
        stats_->setText(text("QuvDiagHistChooseInput"));
    }
}

}  // namespace quv::host
