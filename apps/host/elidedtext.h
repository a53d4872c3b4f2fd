#pragma once
// Texts that do not fit where they are shown end in "…" and show whole in their tooltip, never
// cut without a mark: a label of one line, the items of a view, the sections of a header.
#include <QComboBox>
#include <QLabel>
#include <QStyledItemDelegate>

class QHeaderView;

namespace quv::host {

// A label of one line that may be narrower than its text: the text is drawn elided, and its
// tooltip is the whole text while it is (the label's own tooltip, when it has one, otherwise).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    bool elided() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
};

// A combo box narrower than its current text: the text is drawn elided and shown whole in the
// tooltip (the list that opens shows every choice whole).
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    bool elided() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRect textRect() const;
};

// The items of a view: the view elides what does not fit (its textElideMode); this tells the
// whole text in the tooltip of an item drawn elided, and nothing for one that fits.
class ElidedTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;
};

// The same for the sections of a header, which elides its texts itself.
void tipElidedSections(QHeaderView& header);

}  // namespace quv::host
