#include "errorpanel.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QListWidget>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace quv::host {

namespace {

QString now() { return QDateTime::currentDateTime().toString("HH:mm:ss"); }

// A line that does not fit the list's width ends in "…" (the list never scrolls sideways), and
// the mouse resting on it shows it whole.
class ErrorList : public QListWidget {
public:
    explicit ErrorList(QWidget* parent) : QListWidget(parent)
    {
        setObjectName("errorList");
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextElideMode(Qt::ElideRight);
    }

protected:
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip) return QListWidget::viewportEvent(e);
        const auto* help = static_cast<QHelpEvent*>(e);
        const QListWidgetItem* item = itemAt(help->pos());
        // The item may be laid out wider than the list; what shows of it ends at the list's edge.
        const QRect shown = item ? visualItemRect(item).intersected(viewport()->rect()) : QRect();
        const int room = shown.width() - 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
        if (item && fontMetrics().horizontalAdvance(item->text()) > room)
            QToolTip::showText(help->globalPos(), item->text(), viewport(), shown);
        else
            QToolTip::hideText();
        return true;
    }
};

}  // namespace

ErrorPanel::ErrorPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("errorPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    // Its title is the tab's.
    list_ = new ErrorList(this);
    column->addWidget(list_, 1);
}

void ErrorPanel::clear()
{
    list_->clear();
    entriesShown_ = 0;
}

void ErrorPanel::showNewEntries(const Collection<std::string>& list)
{
    if (list.Count() < entriesShown_) entriesShown_ = 0;
    const QString at = now();
    for (int32_t i = entriesShown_ + 1; i <= list.Count(); ++i) list_->addItem(at + "  " + QString::fromStdString(list.Item(i)));
    entriesShown_ = list.Count();
    list_->scrollToBottom();
}

void ErrorPanel::addLine(const QString& text) { list_->addItem(now() + "  " + text); }

}  // namespace quv::host
