#include "displayarea.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "control/displayform.h"
#include "qt/quvdiagwidget.h"

namespace quv::host {

namespace {

// Pixels of the control at zoom 1 (15 twips per pixel).
constexpr double kWidthPx = control::DisplayForm::designWidth / 15.0;
constexpr double kHeightPx = control::DisplayForm::designHeight / 15.0;
constexpr double kStartZoom = 1.5;
// Below a quarter the texts are gone; the area then clips rather than shrinking further.
constexpr double kSmallestZoom = 0.25;
// The width of the focus ring round the display, in logical pixels.
constexpr int kRing = 2;

// The area for the control at a zoom: the control and the focus ring round it, so that a fixed
// zoom shown at the area's size hint needs no scroll bar.
QSize at(double zoom)
{
    return QSize(static_cast<int>(std::ceil(kWidthPx * zoom)) + 2 * kRing, static_cast<int>(std::ceil(kHeightPx * zoom)) + 2 * kRing);
}

}  // namespace

DisplayArea::DisplayArea(qt::QuvDiagWidget* display, double fixedZoom, QWidget* parent)
    : QScrollArea(parent), display_(display), fixedZoom_(fixedZoom)
{
    setObjectName("displayArea");
    setFrameShape(QFrame::NoFrame);
    // Directly below the menu (or the not-live strip), centred across.
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidgetResizable(false);
    setWidget(display_);
    setViewportMargins(kRing, kRing, kRing, kRing);
    display_->installEventFilter(this);
    if (fits()) {
        // Scaled to fit, the control never needs scrolling.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        display_->setZoom(fixedZoom_);
    }
}

double DisplayArea::fittingZoom(const QSize& room)
{
    // A little under the exact ratio, so that rounding the control's pixels up never makes it
    // one pixel larger than the room; steps of 1/64 keep repaints from following every pixel.
    const double exact = std::min(room.width() / kWidthPx, room.height() / kHeightPx);
    return std::max(kSmallestZoom, std::floor(exact * 64.0) / 64.0);
}

QSize DisplayArea::sizeHint() const { return at(fits() ? kStartZoom : fixedZoom_); }

QSize DisplayArea::minimumSizeHint() const { return at(kSmallestZoom); }

void DisplayArea::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    if (fits()) fit();
}

bool DisplayArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == display_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
    return QScrollArea::eventFilter(watched, e);
}

bool DisplayArea::event(QEvent* e)
{
    const bool done = QScrollArea::event(e);
    // The area's own paint event draws its frame; the ring lies in the margin round the viewport.
    if (e->type() == QEvent::Paint && display_->hasFocus()) {
        QPainter p(this);
        const QRect ring = viewport()->geometry().adjusted(-kRing, -kRing, kRing, kRing);
        p.setPen(QPen(palette().color(QPalette::Highlight), kRing, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(ring).adjusted(kRing / 2.0, kRing / 2.0, -kRing / 2.0, -kRing / 2.0));
    }
    return done;
}

void DisplayArea::fit() { display_->setZoom(fittingZoom(viewport()->size())); }

}  // namespace quv::host
