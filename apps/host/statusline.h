#pragma once
// The window's status line: where the data come from, whether polling runs, what the last save
// did, and (at the right) when the last changed read arrived. Each text that does not fit is
// elided and whole in its tooltip.
#include <QObject>

class QStatusBar;

namespace quv::host {

class ElidedLabel;

class StatusLine : public QObject {
    Q_OBJECT
public:
    explicit StatusLine(QStatusBar& bar);

    void setSource(const QString& text);
    void setPolling(const QString& text);
    void setLastRead(const QString& text);
    // The outcome of the last save; empty: none since the start.
    void setSaved(const QString& text);

    QString source() const;
    QString polling() const;
    QString lastRead() const;
    QString saved() const;

private:
    ElidedLabel* source_ = nullptr;
    ElidedLabel* polling_ = nullptr;
    ElidedLabel* saved_ = nullptr;
    ElidedLabel* lastRead_ = nullptr;
};

}  // namespace quv::host
