#pragma once
// Texts that do not fit where they are shown end in "…" and show whole in their tooltip, never
// cut without a mark: a combo box, the items of a view, the sections of a header (a label of one
// line: elidedlabel.h).
#include <QComboBox>
#include <QStyledItemDelegate>

class QHeaderView;

namespace quv::host {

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
