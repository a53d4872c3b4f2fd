#include "errorpanel.h"

#include <QDateTime>
#include <QListWidget>
#include <QVBoxLayout>

namespace quv::host {

namespace {

QString now() { return QDateTime::currentDateTime().toString("HH:mm:ss"); }

}  // namespace

ErrorPanel::ErrorPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("errorPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    // Its title is the tab's.
    list_ = new QListWidget(this);
    list_->setObjectName("errorList");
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
