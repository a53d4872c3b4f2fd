#include "textdialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "placement.h"

namespace quv::host {

TextDialog::TextDialog(const QString& title, const QString& html, const QString& closeText, int widestEm, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("textDialog");
    setWindowTitle(title);
    body_ = new QTextBrowser(this);
    body_->setObjectName("textDialogBody");
    body_->setFrameShape(QFrame::NoFrame);
    body_->setOpenLinks(false);
    // Read like a page of the dialog, not like an input field.
    body_->viewport()->setAutoFillBackground(false);
    body_->setHtml(html);
    // Built here rather than with a standard button, whose text is Qt's.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(closeText, QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* column = new QVBoxLayout(this);
    column->addWidget(body_, 1);
    column->addWidget(buttons);
    fitOnScreen(widestEm);
    close->setFocus();
}

void TextDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    keepFrameOnScreen(*this);
}

void TextDialog::fitOnScreen(int widestEm)
{
    // Measured on a copy: the browser lays its own document out to its viewport as it likes.
    const std::unique_ptr<QTextDocument> doc(body_->document()->clone());
    doc->setDefaultFont(body_->font());
    const QRect found = roomOnScreenOf(parentWidget() ? parentWidget() : this);
    // No screen at all (never on a display): the smallest one the program is made for.
    const QRect area = found.isEmpty() ? QRect(0, 0, 640, 432) : found;
    // What the dialog needs beside the text: its margins, the button row, the spacing.
    layout()->activate();
    const QSize chrome = layout()->sizeHint() - body_->sizeHint();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, body_);
    const int widest = std::min(fontMetrics().horizontalAdvance(QLatin1Char('M')) * widestEm, area.width() - chrome.width() - scrollBar);
    // Unwrapped, the text (a table's rows, a paragraph) is as wide as it wants to be.
    doc->setTextWidth(-1);
    const int width = std::max(1, std::min(static_cast<int>(std::ceil(doc->size().width())), widest));
    doc->setTextWidth(width);
    const int needed = static_cast<int>(std::ceil(doc->size().height()));
    const int height = std::min(needed, area.height() - chrome.height());
    // A text that scrolls needs its bar beside it.
    const QSize bodySize(width + (height < needed ? scrollBar : 0) + 2, height + 2);
    body_->setMinimumSize(std::min(bodySize.width(), 120), std::min(bodySize.height(), 60));
    resize((bodySize + chrome).boundedTo(area.size()));
    // Where Qt would place it, moved into the room if it sticks out.
    const QRect placed(parentWidget() ? parentWidget()->window()->geometry().center() - rect().center() : area.topLeft(), size());
    move(std::clamp(placed.x(), area.left(), std::max(area.left(), area.right() - size().width() + 1)),
         std::clamp(placed.y(), area.top(), std::max(area.top(), area.bottom() - size().height() + 1)));
}

}  // namespace quv::host
