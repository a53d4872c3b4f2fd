#pragma once
// The error panel below the display: the control's error list (cErrColl) as it grows, each
// entry with the time it arrived, and the program's own reports (a host operation that failed,
// a history file that cannot be written) among them.
#include <QWidget>
#include <cstdint>
#include <string>

#include "support/collection.h"

class QListWidget;

namespace quv::host {

class ErrorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPanel(QWidget* parent = nullptr);

    // Empties the panel (a new start).
    void clear();
    // Adds the entries of list that came since it was shown last; a list that became shorter
    // was released by a new start and is shown from its first entry.
    void showNewEntries(const Collection<std::string>& list);
    // One line of the program's own, stamped with the time now.
    void addLine(const QString& text);

private:
    QListWidget* list_ = nullptr;
    int32_t entriesShown_ = 0;
};

}  // namespace quv::host
