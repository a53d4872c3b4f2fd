/*
 * Lays tiles of equal size out in rows, paints them and turns keys and clicks into the cellChosen
 * signal. The grid has one source, columns: height, tile rectangles and the up and down keys
 * follow from it. Painting and clicks share tileRect, so what is drawn is what is hit. setTiles
 * replaces the whole board, and focus_, an index into tiles_, is then found again by cell name.
 */
#include "plantview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quv::host {

namespace {

constexpr int kTileWidth = 250;
constexpr int kTileHeight = 104;
constexpr int kGap = 8;

struct Tone {
    QColor fill;
    QColor ink;
};

// The state colours of the display's legend; a cell that cannot be trusted is grey and hatched,
// never a state colour.
Tone toneOf(TileTone t)
{
    switch (t) {
    case TileTone::Ready: return {QColor(0, 150, 60), Qt::white};
    case TileTone::NotReady: return {QColor(240, 200, 0), Qt::black};
    case TileTone::Error: return {QColor(200, 0, 0), Qt::white};
    case TileTone::Untrusted: break;
    }
    return {QColor(150, 150, 150), Qt::black};
}

}  // namespace

PlantView::PlantView(QWidget* parent) : QWidget(parent)
{
    setObjectName("plantView");
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

void PlantView::setTiles(std::vector<PlantTile> tiles)
{
    // Must be read before tiles_ is replaced, as the index alone could point at another cell after
    // a change of order. When the cell is gone, the focus goes to the first tile.
    const QString was = focusCell();
    tiles_ = std::move(tiles);
    focus_ = 0;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (QString::fromStdString(tiles_[i].cell) == was) focus_ = static_cast<int>(i);
    // The number of rows may have changed. The minimum makes a surrounding scroll area scroll
    // instead of squeezing the view.
    setMinimumHeight(heightForWidth(width()));
    updateGeometry();
    update();
}

QString PlantView::focusCell() const
{
    // Covers the empty board, where focus_ is 0 but there is no tile 0.
    if (focus_ < 0 || focus_ >= static_cast<int>(tiles_.size())) return {};
    return QString::fromStdString(tiles_[static_cast<std::size_t>(focus_)].cell);
}

// One gap is taken off first because n tiles need n + 1 gaps. A width of 1040 gives 1032 / 258 = 4
// columns and 1039 gives 3. A view narrower than a tile still gets 1, which also keeps the callers
// from dividing by zero.
int PlantView::columns(int width) const { return std::max(1, (width - kGap) / (kTileWidth + kGap)); }

int PlantView::heightForWidth(int width) const
{
    const int n = static_cast<int>(tiles_.size());
    // Rounds up: 9 tiles in 4 columns give 12 / 4 = 3 rows and a height of 8 + 3 * 112 = 344. An
    // empty board keeps the height of one row.
    const int rows = (n + columns(width) - 1) / columns(width);
    return kGap + std::max(1, rows) * (kTileHeight + kGap);
}

QSize PlantView::sizeHint() const { return {4 * (kTileWidth + kGap) + kGap, heightForWidth(4 * (kTileWidth + kGap) + kGap)}; }

QRect PlantView::tileRect(int index) const
{
    const int cols = columns(width());
    return {kGap + (index % cols) * (kTileWidth + kGap), kGap + (index / cols) * (kTileHeight + kGap), kTileWidth, kTileHeight};
}

int PlantView::tileAt(const QPoint& p) const
{
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i)
        if (tileRect(i).contains(p)) return i;
    return -1;
}

void PlantView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    QFont big = font();
    big.setBold(true);
    big.setPointSizeF(font().pointSizeF() * 1.25);
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
        const PlantTile& t = tiles_[static_cast<std::size_t>(i)];
        const QRect r = tileRect(i);
        const Tone tone = toneOf(t.tone);
        p.fillRect(r, tone.fill);
        if (t.tone == TileTone::Untrusted) p.fillRect(r, QBrush(QColor(110, 110, 110), Qt::BDiagPattern));
        // The open cell has a wide blue frame, the keyboard's tile a dashed one inside it.
        if (t.chosen) p.setPen(QPen(QColor(0, 60, 220), 5));
        else p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawRect(r.adjusted(2, 2, -3, -3));
        if (i == focus_ && hasFocus()) {
            p.setPen(QPen(tone.ink, 1, Qt::DashLine));
            p.drawRect(r.adjusted(7, 7, -8, -8));
        }
        const QRect text = r.adjusted(12, 10, -12, -8);
        // Draws one line, row pixels below the top of the text area, and returns its height, so
        // that the next line is placed by the font really used.
        const auto line = [&](int row, const QFont& f, const std::string& s) {
            p.setFont(f);
            const QFontMetrics fm(f);
            const QRect lr(text.left(), text.top() + row, text.width(), fm.height());
            // A text longer than the tile ends in an ellipsis, never silently cut.
            p.drawText(lr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(QString::fromStdString(s), Qt::ElideRight, lr.width()));
            return fm.height();
        };
        p.setPen(tone.ink);
        int y = 0;
        y += line(y, big, t.cell) + 2;
        y += line(y, big, t.headline) + 2;
        y += line(y, font(), t.detail);
        line(y, font(), t.lastState);
    }
}

void PlantView::moveFocus(int to)
{
    if (tiles_.empty()) return;
    // The keys pass indexes beyond either end. Clamping makes Down in the last row go to the last
    // tile.
    focus_ = std::clamp(to, 0, static_cast<int>(tiles_.size()) - 1);
    update();
}

void PlantView::keyPressEvent(QKeyEvent* e)
{
    const int cols = columns(width());
    switch (e->key()) {
    case Qt::Key_Right: moveFocus(focus_ + 1); break;
    case Qt::Key_Left: moveFocus(focus_ - 1); break;
    case Qt::Key_Down: moveFocus(focus_ + cols); break;
    case Qt::Key_Up: moveFocus(focus_ - cols); break;
    case Qt::Key_Home: moveFocus(0); break;
    case Qt::Key_End: moveFocus(static_cast<int>(tiles_.size()) - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!focusCell().isEmpty()) Q_EMIT cellChosen(focusCell());
        break;
    default: QWidget::keyPressEvent(e); return;
    }
}

void PlantView::mousePressEvent(QMouseEvent* e)
{
    const int i = tileAt(e->position().toPoint());
    if (i < 0) return;
    // The focus moves first, since the signal carries the focused cell. Buttons other than the
    // left one only move the focus.
    moveFocus(i);
    if (e->button() == Qt::LeftButton) Q_EMIT cellChosen(focusCell());
}

void PlantView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void PlantView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    setMinimumHeight(heightForWidth(width()));
}

}  // namespace quv::host
