#include "historypanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include "elidedlabel.h"
#include "elidedtext.h"
#include "historymodel.h"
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

// The filters and the span may become narrower than their texts (elided): a few characters
// each, so that the panel fits a small screen beside nothing else.
constexpr int kShortestChoice = 4;

}  // namespace

HistoryPanel::HistoryPanel(const history::ChangeHistory& history, QWidget* parent) : QWidget(parent), history_(history)
{
    setObjectName("historyPanel");
    buildFilters();
    buildList();
    timeline_ = new TimelineView(history_, this);
    layOut();
    connectParts();
    listening_ = history_.listen([this](const history::HistoryChange& c) { historyChanged(c); });
    // Hidden until shown: it follows nothing until then.
    model_->setFollowing(false);
    fillFilters();
    sizeColumns();
}

void HistoryPanel::buildFilters()
{
    nodeFilter_ = new ElidedComboBox(this);
    nodeFilter_->setObjectName("historyNode");
    inputFilter_ = new ElidedComboBox(this);
    inputFilter_->setObjectName("historyInput");
    span_ = new ElidedComboBox(this);
    span_->setObjectName("historySpan");
    for (const auto& s : kSpans) span_->addItem(text(s.key));
    span_->setCurrentIndex(1);
    stats_ = new ElidedLabel(this);
    stats_->setObjectName("historyStats");
    for (QComboBox* box : {nodeFilter_, inputFilter_, span_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kShortestChoice);
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // However narrow, the hint keeps room for its ellipsis: a cut hint says that it is cut.
    stats_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HistoryPanel::buildList()
{
    model_ = new HistoryModel(history_, this);
    model_->setTexts({text("QuvDiagHistTime"), text("QuvDiagHistNode"), text("QuvDiagHistInput"), text("QuvDiagHistChange"),
                      text("QuvDiagHistStateCol")},
                     text("QuvDiagHistDisplayState"));
    list_ = new QTreeView(this);
    list_->setObjectName("historyList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setItemDelegate(new ElidedTipDelegate(list_));
    list_->setModel(model_);
    // Widths from the texts a column can hold, not from its rows: measuring rows would read
    // thousands of them at every change. The columns fit the list's width (fitColumns), so that
    // a narrow panel elides its texts rather than hides columns beyond a scroll bar.
    // Its header and one row at the least, so that on a small screen the timeline's axis keeps
    // its room below it.
    list_->setMinimumHeight(list_->header()->sizeHint().height() + list_->fontMetrics().height() + 2 * list_->frameWidth() + 4);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    list_->viewport()->installEventFilter(this);
    tipElidedSections(*list_->header());
}

void HistoryPanel::layOut()
{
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
}

void HistoryPanel::connectParts()
{
    connect(list_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (fitting_ || section == HistoryModel::Input) return;
        // The operator's width is the column's own from now on.
        natural_[static_cast<std::size_t>(section)] = size;
        fitColumns();
    });
    connect(nodeFilter_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &HistoryPanel::filterChanged);
    connect(inputFilter_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &HistoryPanel::filterChanged);
    connect(span_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(std::size(kSpans))) timeline_->setSpan(kSpans[i].span);
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        const int node = current.data(HistoryModel::NodeRole).toInt();
        if (node > 0) {
            timelineChosen_ = true;
            timeline_->setNode(node);
            Q_EMIT nodeChosen(node);
        }
    });
}

HistoryPanel::~HistoryPanel() = default;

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
    const int node = chosenNode();
    const int input = chosenInput();
    {
        QSignalBlocker a(nodeFilter_), b(inputFilter_);
        nodeFilter_->clear();
        nodeFilter_->addItem(text("QuvDiagHistAllNodes"), 0);
        for (int i = 1; i <= nodeCount_; ++i) nodeFilter_->addItem(text("QuvDiagHistNodeNo|" + std::to_string(i)), i);
        inputFilter_->clear();
        inputFilter_->addItem(text("QuvDiagHistAllInputs"), 0);
        for (int i = 1; i <= 12; ++i) inputFilter_->addItem(i <= inputNames_.size() ? inputNames_[i - 1] : QString::number(i), i);
        nodeFilter_->setCurrentIndex(std::max(0, nodeFilter_->findData(node)));
        inputFilter_->setCurrentIndex(std::max(0, inputFilter_->findData(input)));
    }
    filterChanged();
}

void HistoryPanel::filterChanged()
{
    model_->setFilter(chosenNode(), chosenInput());
    updateBeside();
}

void HistoryPanel::sizeColumns()
{
    const QFontMetrics fm = list_->fontMetrics();
    // The widest text each column may hold, beside its heading; the input's name takes the rest.
    const QStringList widest[] = {{QStringLiteral("0000-00-00 00:00:00.000")},
                                  {QStringLiteral("00")},
                                  {},
                                  {QStringLiteral("000 \u2192 000")},
                                  {QStringLiteral("0")}};
    // Padding of a cell: the style's text margins and a little air.
    const int pad = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1) + 8;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c) {
        int w = fm.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString()) + pad + 8;
        for (const QString& t : widest[c]) w = std::max(w, fm.horizontalAdvance(t) + pad);
        natural_[static_cast<std::size_t>(c)] = w;
    }
    fitColumns();
}

void HistoryPanel::fitColumns()
{
    QHeaderView& header = *list_->header();
    const int room = list_->viewport()->width();
    const int least = header.minimumSectionSize();
    int wanted = 0;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c)
        if (c != HistoryModel::Input) wanted += natural_[static_cast<std::size_t>(c)];
    // Narrower than the columns want: each gives up its share, the input's name keeps the least
    // a header allows. (A header's own stretching would leave its column as it was instead.)
    const double share = wanted + least > room ? std::max(0, room - least) / static_cast<double>(wanted) : 1.0;
    fitting_ = true;
    int used = 0;
    for (int c = 0; c < HistoryModel::ColumnCount; ++c) {
        if (c == HistoryModel::Input) continue;
        const int w = std::max(least, static_cast<int>(natural_[static_cast<std::size_t>(c)] * share));
        header.resizeSection(c, w);
        used += w;
    }
    header.resizeSection(HistoryModel::Input, std::max(least, room - used));
    fitting_ = false;
}

bool HistoryPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == list_->viewport() && e->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, e);
}

int HistoryPanel::chosenNode() const { return nodeFilter_->currentData().toInt(); }
int HistoryPanel::chosenInput() const { return inputFilter_->currentData().toInt(); }

QString HistoryPanel::statsText() const { return stats_->fullText(); }

void HistoryPanel::historyChanged(const history::HistoryChange& change)
{
    model_->historyChanged(change);
    if (!isVisible()) {
        behind_ = true;
        return;
    }
    updateBeside();
}

void HistoryPanel::refresh()
{
    if (!isVisible()) return;
    model_->catchUp();
    updateBeside();
}

void HistoryPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    model_->setFollowing(true);
    if (behind_) updateBeside();
}

void HistoryPanel::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    model_->setFollowing(false);
}

void HistoryPanel::updateBeside()
{
    behind_ = false;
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
    if (node > 0 && input > 0) {
        const history::DropStats s = history_.dropStats(static_cast<int16_t>(node), static_cast<int16_t>(input));
        QString t = text("QuvDiagHistDrops|" + std::to_string(s.drops));
        if (s.shortest) t += QStringLiteral(", ") + text("QuvDiagHistShortest|" + duration(*s.shortest).toStdString());
        if (s.longest) t += QStringLiteral(", ") + text("QuvDiagHistLongest|" + duration(*s.longest).toStdString());
        stats_->setFullText(t);
    } else {
        stats_->setFullText(text("QuvDiagHistChooseInput"));
    }
}

}  // namespace quv::host
