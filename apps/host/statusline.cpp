#include "statusline.h"

#include <QStatusBar>

#include "elidedlabel.h"

namespace quv::host {

namespace {

ElidedLabel* label(QStatusBar& bar, const char* name, Qt::TextElideMode mode = Qt::ElideRight)
{
    auto* l = new ElidedLabel(&bar, mode);
    l->setObjectName(name);
    return l;
}

}  // namespace

StatusLine::StatusLine(QStatusBar& bar) : QObject(&bar)
{
    source_ = label(bar, "statusSource");
    polling_ = label(bar, "statusPolling");
    // It ends in the file's name: what gives way is the middle of its path.
    saved_ = label(bar, "statusSaved", Qt::ElideMiddle);
    lastRead_ = label(bar, "statusLastRead");
    publishing_ = label(bar, "statusPublishing");
    publishing_->hide();
    bar.addWidget(source_);
    bar.addWidget(polling_);
    bar.addWidget(publishing_);
    // The save's outcome takes what room is left, and gives it up first.
    bar.addWidget(saved_, 1);
    bar.addPermanentWidget(lastRead_);
}

void StatusLine::setSource(const QString& text) { source_->setFullText(text); }
void StatusLine::setPolling(const QString& text) { polling_->setFullText(text); }
void StatusLine::setLastRead(const QString& text) { lastRead_->setFullText(text); }
void StatusLine::setSaved(const QString& text) { saved_->setFullText(text); }
void StatusLine::setPublishing(const QString& text)
{
    publishing_->setFullText(text);
    publishing_->setVisible(!text.isEmpty());
}

QString StatusLine::source() const { return source_->fullText(); }
QString StatusLine::polling() const { return polling_->fullText(); }
QString StatusLine::publishing() const { return publishing_->fullText(); }
QString StatusLine::lastRead() const { return lastRead_->fullText(); }
QString StatusLine::saved() const { return saved_->fullText(); }

}  // namespace quv::host
