#pragma once
// A one-line label that never cuts its text without a mark: what does not fit its width loses
// its end (or, for a text whose end matters, such as a path, its middle) to "…", and the whole
// text is its tooltip then (no tooltip while all of it shows). Its size hint is the whole text,
// so a layout gives it that room when it can.
#include <QLabel>

namespace quv::host {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // The whole text; text() is what is shown.
    void setFullText(const QString& text);
    const QString& fullText() const noexcept { return full_; }
    // Whether what is shown is cut.
    bool elided() const { return text() != full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void elide();

    QString full_;
    Qt::TextElideMode mode_;
};

}  // namespace quv::host
