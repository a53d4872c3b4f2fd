#pragma once
// The window's status line: where the data come from, whether polling runs, what the last save
// did, whether publishing reaches its broker (only while it publishes), and (at the right) when
// the last changed read arrived. Each text that does not fit is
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
    // Publishing's connection: empty hides it (the window does not publish).
    void setPublishing(const QString& text);

    QString source() const;
    QString polling() const;
    QString lastRead() const;
    QString saved() const;
    QString publishing() const;

private:
    ElidedLabel* source_ = nullptr;
    ElidedLabel* polling_ = nullptr;
    ElidedLabel* saved_ = nullptr;
    ElidedLabel* publishing_ = nullptr;
    ElidedLabel* lastRead_ = nullptr;
};

}  // namespace quv::host
