#include "displaysplit.h"

#include <QTabWidget>

namespace quv::host {

namespace {

// The panels' share of the height below the menu until the operator drags the split.
constexpr int kDisplayShare = 4;
constexpr int kPanelShare = 1;
// The history list and its timeline need at least this share of the height to be read.
constexpr int kHistoryPercent = 45;

}  // namespace

DisplaySplit::DisplaySplit(QWidget* top, QWidget* errors, const QString& errorsTitle, QWidget* history, const QString& historyTitle,
                           QWidget* parent)
    : QSplitter(Qt::Vertical, parent), errors_(errors), history_(history)
{
    setObjectName("displaySplit");
    setChildrenCollapsible(false);
    panels_ = new QTabWidget(this);
    panels_->setObjectName("lowerPanels");
    // A title without room ends in "…" and is whole in the tab's tooltip.
    panels_->setElideMode(Qt::ElideRight);
    panels_->addTab(errors, errorsTitle);
    panels_->addTab(history, historyTitle);
    panels_->setTabToolTip(0, errorsTitle);
    panels_->setTabToolTip(1, historyTitle);
    addWidget(top);
    addWidget(panels_);
    setStretchFactor(0, kDisplayShare);
    setStretchFactor(1, kPanelShare);
    // Emitted for the operator's drags only, never for setSizes.
    connect(this, &QSplitter::splitterMoved, this, [this] { dragged_ = true; });
}

bool DisplaySplit::showsHistory() const { return panels_->currentWidget() == history_; }

void DisplaySplit::showHistory()
{
    panels_->setCurrentWidget(history_);
    const QList<int> now = sizes();
    const int total = now.value(0) + now.value(1);
    before_.clear();
    dragged_ = false;
    // Not laid out yet: the splitter takes the sizes as proportions when it is.
    if (total <= 0) {
        setSizes({100 - kHistoryPercent, kHistoryPercent});
        return;
    }
    if (now.value(1) * 100 >= total * kHistoryPercent) return;
    before_ = now;
    setSizes({total - total * kHistoryPercent / 100, total * kHistoryPercent / 100});
}

void DisplaySplit::toggleHistory()
{
    if (!showsHistory()) {
        showHistory();
        return;
    }
    panels_->setCurrentWidget(errors_);
    // The room the history took goes back, in the shares it had (the window may have changed
    // size meanwhile), unless the operator chose a split of their own.
    const QList<int> now = sizes();
    const int total = now.value(0) + now.value(1);
    const int was = before_.value(0) + before_.value(1);
    if (!before_.isEmpty() && !dragged_ && total > 0 && was > 0) {
        const int panel = static_cast<int>(static_cast<long long>(total) * before_.value(1) / was);
        setSizes({total - panel, panel});
    }
    before_.clear();
}

}  // namespace quv::host
