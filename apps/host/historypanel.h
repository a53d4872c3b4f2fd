#pragma once
// The history panel of the operator program: the change history's events newest first,
// filterable by node and by input, the drops of the chosen input counted with their shortest
// and longest, and a timeline of the chosen node's inputs. Choosing an event marks its node.
#include <QWidget>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace quv::history {
class ChangeHistory;
}

namespace quv::host {

class TimelineView;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPanel(const history::ChangeHistory& history, QWidget* parent = nullptr);

    // Reads the history again (new events, a new node count, new input names).
    void refresh();
    void setNodeCount(int count);
    void setInputNames(const QStringList& names);

    TimelineView& timeline() noexcept { return *timeline_; }
    QTreeWidget& list() noexcept { return *list_; }
    QComboBox& nodeFilter() noexcept { return *nodeFilter_; }
    QComboBox& inputFilter() noexcept { return *inputFilter_; }
    QString statsText() const;

Q_SIGNALS:
    // The operator chose an event of this node.
    void nodeChosen(int node);

private:
    void fillFilters();
    int chosenNode() const;
    int chosenInput() const;

    const history::ChangeHistory& history_;
    QComboBox* nodeFilter_ = nullptr;
    QComboBox* inputFilter_ = nullptr;
    QComboBox* span_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* stats_ = nullptr;
    TimelineView* timeline_ = nullptr;
    QStringList inputNames_;
    int nodeCount_ = 0;
    std::size_t shown_ = SIZE_MAX;  // events the list was filled from
    bool timelineChosen_ = false;   // the operator chose the timeline's node by an event
};

}  // namespace quv::host
