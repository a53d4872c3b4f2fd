#pragma once
// The change history's events as the rows of a table, newest first, filtered by node and by
// input: a view over the ring that keeps only the numbers (ChangeHistory::added) of the events it
// shows. It follows the ring by appending rows at its top and dropping rows at its bottom, so
// that a changed read costs the rows it adds, not the ring; it is read whole only when a filter
// changes or the ring was put together anew. While it does not follow (its panel hidden), it
// does nothing; catching up then costs the rows that went and came meanwhile, at most a ring.
#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <deque>

namespace quv::history {
class ChangeHistory;
struct HistoryChange;
struct HistoryEvent;
}  // namespace quv::history

namespace quv::host {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time = 0, Node = 1, Input = 2, Change = 3, State = 4, ColumnCount = 5 };
    // Every column of a row gives its event's node number (0 for the circuit's events).
    static constexpr int NodeRole = Qt::UserRole;

    explicit HistoryModel(const history::ChangeHistory& history, QObject* parent = nullptr);

    // The column headings, and the input text of an event of a display state alone (input 0).
    void setTexts(const QStringList& headings, const QString& displayStateText);
    // Events of this node (0: every node and the circuit) and this input (0: every input; the
    // circuit's own events then stay out). Reads the ring whole.
    void setFilter(int node, int input);
    int node() const noexcept { return node_; }
    int input() const noexcept { return input_; }

    // Told of each change of the ring. While following, the rows follow at once; otherwise the
    // model only notes that it is behind.
    void historyChanged(const history::HistoryChange& change);
    void setFollowing(bool following);
    bool following() const noexcept { return following_; }
    // Brings the rows up to the ring now.
    void catchUp();

    // The event of a row; nullptr for a row whose event the ring dropped while the model was
    // behind.
    const history::HistoryEvent* eventAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool shows(const history::HistoryEvent& e) const;
    void rebuild();

    const history::ChangeHistory& history_;
    // The numbers of the events shown, oldest first: row 0 is the back.
    std::deque<uint64_t> rows_;
    uint64_t seen_ = 0;  // added() when the rows were last brought up to the ring
    bool following_ = true;
    bool behind_ = false;
    bool replaced_ = false;
    int node_ = 0;
    int input_ = 0;
    QStringList headings_;
    QString displayStateText_;
};

}  // namespace quv::host
