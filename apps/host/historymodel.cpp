/*
 * Presents the ring as table rows by keeping event numbers instead of events. A number less the
 * oldest one still held (added() minus the ring's size) is the event's place in the ring, so
 * numbers stay valid while the ring moves on. Changes mark the model behind; catching up removes,
 * inserts or resets rows, and cells look their event up afresh on each request. The history is
 * held by reference and must outlive the model.
 */
#include "historymodel.h"

#include <QDateTime>

#include "history/changehistory.h"

namespace quv::host {

HistoryModel::HistoryModel(const history::ChangeHistory& history, QObject* parent) : QAbstractTableModel(parent), history_(history)
{
    rebuild();
}

void HistoryModel::setTexts(const QStringList& headings, const QString& displayStateText)
{
    headings_ = headings;
    displayStateText_ = displayStateText;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Only the input column shows the display state's text. Without rows there is no last index to
    // name.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0, Input), index(rowCount() - 1, Input));
}

void HistoryModel::setFilter(int node, int input)
{
    if (node == node_ && input == input_) return;
    node_ = node;
    input_ = input;
    beginResetModel();
    rebuild();
    endResetModel();
}

bool HistoryModel::shows(const history::HistoryEvent& e) const
{
    if (node_ > 0 && e.node != node_) return false;
    // The circuit's own events (protocol, liveness) have inputs of their own below 1.
    return input_ <= 0 || e.input == input_;
}

void HistoryModel::rebuild()
{
    const auto& events = history_.events();
    rows_.clear();
    // With 5000 added and 1000 held, the oldest number is 4000 and events[k] is number 4000 + k.
    const uint64_t oldest = history_.added() - events.size();
    for (std::size_t k = 0; k < events.size(); ++k)
        if (shows(events[k])) rows_.push_back(oldest + k);
    // A rebuild reads everything up to now, so it also settles any catching up still due.
    seen_ = history_.added();
    behind_ = replaced_ = false;
}

void HistoryModel::historyChanged(const history::HistoryChange& change)
{
    // Kept until the next rebuild: a plain append arriving later must not hide that the numbers
    // held have lost their meaning.
    replaced_ = replaced_ || change.replaced;
    behind_ = true;
    if (following_) catchUp();
}

void HistoryModel::setFollowing(bool following)
{
    following_ = following;
    if (following_ && behind_) catchUp();
}

void HistoryModel::catchUp()
{
    const auto& events = history_.events();
    const uint64_t end = history_.added();
    const uint64_t oldest = end - events.size();
    // Put together anew: what the rows hold may lie anywhere in it.
    if (replaced_) {
        beginResetModel();
        rebuild();
        endResetModel();
        return;
    }
    // What the ring dropped lies at the bottom.
    std::size_t gone = 0;
    while (gone < rows_.size() && rows_[gone] < oldest) ++gone;
    if (gone > 0) {
        const int n = rowCount();
        // The deque's front is the table's bottom: with 10 rows and 3 gone, table rows 7 to 9 go.
        beginRemoveRows({}, n - static_cast<int>(gone), n - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(gone));
        endRemoveRows();
    }
    // What it appended goes on top, the newest first.
    std::deque<uint64_t> fresh;
    // Starting at seen_ avoids listing an event twice; starting no lower than oldest skips those
    // that came and went meanwhile. Seen 100 and oldest 150 start at 150.
    for (uint64_t number = std::max(seen_, oldest); number < end; ++number)
        if (shows(events[static_cast<std::size_t>(number - oldest)])) fresh.push_back(number);
    if (!fresh.empty()) {
        // Announced only when something passes the filter, as an empty insertion would name a last
        // row of -1.
        beginInsertRows({}, 0, static_cast<int>(fresh.size()) - 1);
        rows_.insert(rows_.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
    seen_ = end;
    behind_ = false;
}

const history::HistoryEvent* HistoryModel::eventAt(int row) const
{
    if (row < 0 || row >= rowCount()) return nullptr;
    // Row 0 is the newest: of 5 rows it reads rows_[4].
    const uint64_t number = rows_[rows_.size() - 1 - static_cast<std::size_t>(row)];
    const auto& events = history_.events();
    const uint64_t oldest = history_.added() - events.size();
    // Checked before subtracting, because an unsigned number below oldest would wrap to a huge
    // index.
    if (number < oldest || number >= history_.added()) return nullptr;
    return &events[static_cast<std::size_t>(number - oldest)];
}

int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    const history::HistoryEvent* e = index.isValid() ? eventAt(index.row()) : nullptr;
    if (!e) return {};
    if (role == NodeRole) return e->node;
    if (role != Qt::DisplayRole) return {};
    const bool circuit = e->node == history::kCircuit;
    switch (index.column()) {
    case Time:
        return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(e->at.time_since_epoch()).count())
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Node: return circuit ? QStringLiteral("-") : QString::number(e->node);
    case Input: return e->input == 0 ? displayStateText_ : QString::fromStdString(e->inputText);
    case Change: return QString::number(e->oldValue) + QStringLiteral(" \u2192 ") + QString::number(e->newValue);
    case State: return circuit ? QString() : QString::number(e->state);
    default: return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size()) return {};
    return headings_[section];
}

}  // namespace quv::host
