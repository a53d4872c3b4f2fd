#pragma once
// The window's central part: the display above, the panels below it (the error list and the
// change history in one place, as tabs), and the border between them that the operator drags;
// each part keeps its share when the window changes size.
//
// F12 shows the change history with the room it needs to be read and, pressed again, goes back
// to the error list with the split as it was before, unless the operator dragged it meanwhile.
#include <QList>
#include <QSplitter>

class QTabWidget;

namespace quv::host {

class DisplaySplit : public QSplitter {
    Q_OBJECT
public:
    // top: the display with what lies above it; errors and history: the panels below.
    DisplaySplit(QWidget* top, QWidget* errors, const QString& errorsTitle, QWidget* history, const QString& historyTitle,
                 QWidget* parent = nullptr);

    QTabWidget& panels() noexcept { return *panels_; }
    bool showsHistory() const;
    // The history in front with room to be read, or back to the errors.
    void showHistory();
    void toggleHistory();

private:
    QTabWidget* panels_ = nullptr;
    QWidget* errors_ = nullptr;
    QWidget* history_ = nullptr;
    // The split before the history took its room (empty: nothing to give back), and whether
    // the operator dragged the border since.
    QList<int> before_;
    bool dragged_ = false;
};

}  // namespace quv::host
