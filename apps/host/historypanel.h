#pragma once
// The history panel of the operator program: the change history's events newest first,
// filterable by node and by input, the drops of the chosen input counted with their shortest
// and longest, and a timeline of the chosen node's inputs. Choosing an event marks its node.
//
// It listens to the history and follows each change by the rows it adds and drops
// (HistoryModel), and only while it is shown: hidden (another tab in front), it does nothing
// and catches up when it is shown again. Changing a filter reads the ring at once, shown or not.
#include <QWidget>
#include <array>

#include "history/changehistory.h"

class QComboBox;
class QTreeView;

namespace quv::host {

class ElidedLabel;
class HistoryModel;
class TimelineView;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPanel(const history::ChangeHistory& history, QWidget* parent = nullptr);
    ~HistoryPanel() override;

    // Brings the panel up to the history now, when it is shown (it follows each change by
    // itself; this is for a caller that wants it done before going on).
    void refresh();
    void setNodeCount(int count);
    void setInputNames(const QStringList& names);

    TimelineView& timeline() noexcept { return *timeline_; }
    QTreeView& list() noexcept { return *list_; }
    HistoryModel& model() noexcept { return *model_; }
    QComboBox& nodeFilter() noexcept { return *nodeFilter_; }
    QComboBox& inputFilter() noexcept { return *inputFilter_; }
    QString statsText() const;

Q_SIGNALS:
    // The operator chose an event of this node.
    void nodeChosen(int node);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The constructor's parts: the filters and the hint, the list, their places, their signals.
    void buildFilters();
    void buildList();
    void layOut();
    void connectParts();
    void fillFilters();
    void filterChanged();
    void historyChanged(const history::HistoryChange& change);
    // The parts beside the list: the drop counts and the timeline's node.
    void updateBeside();
    // The columns' widths from the texts they hold, and fitted to the list's width.
    void sizeColumns();
    void fitColumns();
    int chosenNode() const;
    int chosenInput() const;

    const history::ChangeHistory& history_;
    HistoryModel* model_ = nullptr;
    QComboBox* nodeFilter_ = nullptr;
    QComboBox* inputFilter_ = nullptr;
    QComboBox* span_ = nullptr;
    QTreeView* list_ = nullptr;
    ElidedLabel* stats_ = nullptr;
    TimelineView* timeline_ = nullptr;
    QStringList inputNames_;
    int nodeCount_ = 0;
    bool behind_ = false;          // a change came while hidden
    bool timelineChosen_ = false;  // the operator chose the timeline's node by an event
    std::array<int, 5> natural_{}; // each column's own width (the input's unused)
    bool fitting_ = false;
    history::HistoryListening listening_;
};

}  // namespace quv::host
