/*
 * Decides whether a text is cut by measuring its full width against the room the current style
 * leaves for it, so the answer follows font, style and size at the moment of asking. Combo box,
 * header sections and view items each work out that room in their own way, then hand the result to
 * one helper that shows or hides the tooltip. Only the combo box also draws its text elided here.
 */
#include "elidedtext.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QToolTip>

namespace quv::host {

namespace {

// Shows text as the tooltip at the event's place, or hides the tooltip when there is nothing
// cut to tell.
void tellWhole(QHelpEvent* e, QWidget* over, bool cut, const QString& text)
{
    if (cut) QToolTip::showText(e->globalPos(), text, over);
    else QToolTip::hideText();
}

// Hears the tooltip events of a header's sections.
class SectionTips : public QObject {
public:
    // The header is also the parent, so the filter is deleted with it and header_ does not dangle.
    explicit SectionTips(QHeaderView& header) : QObject(&header), header_(header) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(e);
        const int logical = header_.logicalIndexAt(help->pos());
        // Past the last section logicalIndexAt gives -1.
        if (logical < 0 || !header_.model()) return false;
        const QString text = header_.model()->headerData(logical, header_.orientation()).toString();
        QStyleOptionHeader opt;
        opt.initFrom(&header_);
        opt.text = text;
        // Only the width of the label is compared, so the section's real position does not matter.
        opt.rect = QRect(0, 0, header_.sectionSize(logical), header_.height());
        const QRect textRect = header_.style()->subElementRect(QStyle::SE_HeaderLabel, &opt, &header_);
        tellWhole(help, &header_, header_.fontMetrics().horizontalAdvance(text) > textRect.width(), text);
        return true;
    }

private:
    QHeaderView& header_;
};

}  // namespace

QRect ElidedComboBox::textRect() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws the text one pixel in from each side of the edit field.
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

bool ElidedComboBox::elided() const
{
    if (isEditable()) return false;
    int room = textRect().width();
    // The icon and a gap of 4 pixels come off first: a field of 100 with an icon of 16 leaves 80.
    // paintEvent takes off the same, and the two must agree or the tooltip contradicts what is
    // drawn.
    if (!itemIcon(currentIndex()).isNull()) room -= iconSize().width() + 4;
    return fontMetrics().horizontalAdvance(currentText()) > room;
}

void ElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    p.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    int room = textRect().width();
    if (!opt.currentIcon.isNull()) room -= opt.iconSize.width() + 4;
    // Only the option's copy is shortened; currentText() stays whole for elided() and the tooltip.
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, room);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool ElidedComboBox::event(QEvent* e)
{
    // A tooltip set on the box itself takes precedence and is left to QComboBox.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        tellWhole(static_cast<QHelpEvent*>(e), this, elided(), currentText());
        return true;
    }
    return QComboBox::event(e);
}

bool ElidedTipDelegate::helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (e->type() != QEvent::ToolTip || !view) return QStyledItemDelegate::helpEvent(e, view, option, index);
    QStyleOptionViewItem opt = option;
    // Fills in the item's text, font and icon, which the text rectangle depends on.
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : view->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // The style keeps a margin on each side of the text it draws.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    tellWhole(e, view->viewport(), opt.fontMetrics.horizontalAdvance(opt.text) > textRect.width() - 2 * margin, opt.text);
    return true;
}

// The filter sits on the viewport because that is where a scroll area's tooltip events arrive.
// Call once per header, since each call adds another filter.
void tipElidedSections(QHeaderView& header) { header.viewport()->installEventFilter(new SectionTips(header)); }

}  // namespace quv::host
