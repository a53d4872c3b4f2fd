/*
 * Lays the tiles out as a grid computed from the view's current width, and paints, hit-tests and
 * moves the focus by that same arithmetic, so no tile positions are stored. setTiles swaps in a
 * new board and marks the places that changed; painting then shapes a tile's texts on first need
 * through shapedOf. shaped_ runs parallel to tiles_, and its entries hold for one tile width and
 * font: whatever changes either must call forgetShapes. Keys and clicks both go through moveFocus,
 * and cellChosen reports the focused cell.
 */
#include "plantview.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace quv::host {

namespace {

// The widest a tile gets; more room gives more columns instead.
constexpr int kTileWidth = 250;
// A view narrower than a tile and its gaps gets narrower tiles, down to this.
constexpr int kNarrowestTile = 120;
constexpr int kTileHeight = 104;
constexpr int kGap = 8;
// The texts' place within a tile.
constexpr int kTextLeft = 12, kTextTop = 10, kTextRight = 12;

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
    // Leaves the switch for the grey below, which also serves a value outside the enum.
    case TileTone::Untrusted: break;
    }
    return {QColor(150, 150, 150), Qt::black};
}

// The order of the lines from top to bottom, shared by shaping and tooltips. The reference points
// into t, so t must outlive it.
const std::string& textOf(const PlantTile& t, int line)
{
    switch (line) {
    case 0: return t.cell;
    case 1: return t.headline;
    case 2: return t.detail;
    default: return t.lastState;
    }
}

}  // namespace

PlantView::PlantView(QWidget* parent) : QWidget(parent)
{
    setObjectName("plantView");
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    // Every paint fills what it is asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets big_ and shapedWidth_, which shaping and lineTop rely on from the first paint.
    forgetShapes();
}

void PlantView::setTiles(std::vector<PlantTile> tiles)
{
    const QString was = focusCell();
    const int wasFocus = focus_;
    const std::size_t before = tiles_.size();
    // From here the parameter holds the old tiles, to compare with.
    std::swap(tiles_, tiles);
    const std::vector<PlantTile>& old = tiles;
    shaped_.resize(tiles_.size());
    // Only what differs from what was shown at a place is drawn again.
    QRegion dirty;
    // Runs to the larger of both counts, so that places which lost their tile are painted over:
    // going from 5 tiles to 3 marks places 3 and 4 as well.
    for (std::size_t i = 0; i < std::max(before, tiles_.size()); ++i) {
        if (i < before && i < tiles_.size() && old[i] == tiles_[i]) continue;
        if (i < shaped_.size()) shaped_[i].valid = false;
        dirty += tileRect(static_cast<int>(i));
    }
    // The focus is found again by cell name; when its cell is gone it goes to the first tile.
    focus_ = 0;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (QString::fromStdString(tiles_[i].cell) == was) focus_ = static_cast<int>(i);
    // The dashed frame may move between places whose tiles did not change, which the comparison
    // above leaves out.
    if (focus_ != wasFocus && hasFocus()) {
        dirty += tileRect(wasFocus);
        dirty += tileRect(focus_);
    }
    if (tiles_.size() != before) {
        setMinimumHeight(heightForWidth(width()));
        updateGeometry();
    }
    if (!dirty.isEmpty()) update(dirty);
}

QString PlantView::focusCell() const
{
    if (focus_ < 0 || focus_ >= static_cast<int>(tiles_.size())) return {};
    return QString::fromStdString(tiles_[static_cast<std::size_t>(focus_)].cell);
}

// A view 200 wide gets tiles of 184; from 266 on they are 250, and below 136 they stay 120 and are
// cut off.
int PlantView::tileWidth(int viewWidth) const { return std::clamp(viewWidth - 2 * kGap, kNarrowestTile, kTileWidth); }

// Each column takes a tile and the gap after it, beside the first gap: a width of 800 gives 792 /
// 258 = 3. At least one, since callers divide by it.
int PlantView::columns(int width) const { return std::max(1, (width - kGap) / (tileWidth(width) + kGap)); }

int PlantView::heightForWidth(int width) const
{
    const int n = static_cast<int>(tiles_.size());
    // Rounded up: 9 tiles in 4 columns take 3 rows, 8 + 3 * 112 = 344 high. An empty board keeps
    // the height of one row.
    const int rows = (n + columns(width) - 1) / columns(width);
    return kGap + std::max(1, rows) * (kTileHeight + kGap);
}

QSize PlantView::sizeHint() const
{
    const int w = 4 * (kTileWidth + kGap) + kGap;
    return {w, heightForWidth(w)};
}

QSize PlantView::minimumSizeHint() const { return {kNarrowestTile + 2 * kGap, kTileHeight + 2 * kGap}; }

// Does not check index against the tiles: setTiles also asks for places that no longer have one.
// In 4 columns of full width, index 5 lies at x 266, y 120.
QRect PlantView::tileRect(int index) const
{
    const int cols = columns(width());
    const int w = tileWidth(width());
    return {kGap + (index % cols) * (w + kGap), kGap + (index / cols) * (kTileHeight + kGap), w, kTileHeight};
}

int PlantView::tileAt(const QPoint& p) const
{
    const int cols = columns(width());
    const int w = tileWidth(width());
    const int col = (p.x() - kGap) / (w + kGap), row = (p.y() - kGap) / (kTileHeight + kGap);
    // Division rounds towards zero, so a point in the first gap would count as column or row 0
    // without this test. The gaps between tiles are ruled out by contains() below.
    if (p.x() < kGap || p.y() < kGap || col >= cols) return -1;
    const int i = row * cols + col;
    return i < static_cast<int>(tiles_.size()) && tileRect(i).contains(p) ? i : -1;
}

// Call it after a change of font or tile width. It renews the bold font and the width that texts
// are elided to, and leaves the shaping itself to the next use.
void PlantView::forgetShapes()
{
    big_ = font();
    big_.setBold(true);
    big_.setPointSizeF(font().pointSizeF() * 1.25);
    for (Shaped& s : shaped_) s.valid = false;
    shapedWidth_ = tileWidth(width());
}

int PlantView::lineTop(int line) const
{
    const int big = QFontMetrics(big_).height();
    const int small = fontMetrics().height();
    const int tops[kLines] = {0, big + 2, 2 * (big + 2), 2 * (big + 2) + small};
    return kTextTop + tops[std::clamp(line, 0, kLines - 1)];
}

int PlantView::lineAt(int index, int y) const
{
    // y comes in the view's coordinates, not the tile's.
    const int inTile = y - tileRect(index).top();
    for (int line = kLines - 1; line >= 0; --line) {
        const int h = line < 2 ? QFontMetrics(big_).height() : fontMetrics().height();
        if (inTile >= lineTop(line) && inTile < lineTop(line) + h) return line;
    }
    return -1;
}

// Fills the cache although const, hence the mutable shaped_. index must be that of an existing
// tile.
const PlantView::Shaped& PlantView::shapedOf(int index) const
{
    Shaped& s = shaped_[static_cast<std::size_t>(index)];
    if (s.valid) return s;
    const PlantTile& t = tiles_[static_cast<std::size_t>(index)];
    const int room = shapedWidth_ - kTextLeft - kTextRight;
    for (int line = 0; line < kLines; ++line) {
        const QFont& f = line < 2 ? big_ : font();
        const QFontMetrics fm(f);
        const QString whole = QString::fromStdString(textOf(t, line));
        // A text longer than the tile ends in an ellipsis, never silently cut.
        const QString shown = fm.elidedText(whole, Qt::ElideRight, room);
        auto& st = s.line[static_cast<std::size_t>(line)];
        st.setTextFormat(Qt::PlainText);
        st.setText(shown);
        // Prepared with the font paintEvent sets for this line; with another one the text would be
        // laid out again when drawn.
        st.prepare(QTransform(), f);
        s.elided[static_cast<std::size_t>(line)] = shown != whole;
    }
    s.valid = true;
    return s;
}

void PlantView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect area = e->rect();
    p.fillRect(area, palette().window());
    if (tiles_.empty()) return;
    // The rows that meet the area, and in them the tiles that do.
    const int cols = columns(width());
    const int step = kTileHeight + kGap;
    // Both bounds may take in a row that just misses the area, where it starts or ends in a gap;
    // the intersects() test drops such tiles.
    const int firstRow = std::max(0, (area.top() - kGap) / step);
    const int lastRow = std::max(0, area.bottom() / step);
    const int n = static_cast<int>(tiles_.size());
    for (int i = firstRow * cols; i < std::min(n, (lastRow + 1) * cols); ++i) {
        const QRect r = tileRect(i);
        if (!r.intersects(area)) continue;
        const PlantTile& t = tiles_[static_cast<std::size_t>(i)];
        const Tone tone = toneOf(t.tone);
        p.fillRect(r, tone.fill);
        if (t.tone == TileTone::Untrusted) p.fillRect(r, QBrush(QColor(110, 110, 110), Qt::BDiagPattern));
        // The open cell has a wide blue frame, the keyboard's tile a dashed one inside it.
        if (t.chosen) p.setPen(QPen(QColor(0, 60, 220), 5));
        else p.setPen(QPen(QColor(60, 60, 60), 1));
        // Drawn 2 in from the edge, the pen of 5 covers pixels 0 to 249 of a tile 250 wide. A
        // frame reaching further out would leave traces, as updates cover just the tile's
        // rectangle.
        p.drawRect(r.adjusted(2, 2, -3, -3));
        if (i == focus_ && hasFocus()) {
            p.setPen(QPen(tone.ink, 1, Qt::DashLine));
            p.drawRect(r.adjusted(7, 7, -8, -8));
        }
        const Shaped& s = shapedOf(i);
        p.setPen(tone.ink);
        for (int line = 0; line < kLines; ++line) {
            p.setFont(line < 2 ? big_ : font());
            p.drawStaticText(r.left() + kTextLeft, r.top() + lineTop(line), s.line[static_cast<std::size_t>(line)]);
        }
    }
}

// The whole text is taken from the tile, since the shape holds the shortened one. Asking may shape
// the tile first.
QString PlantView::toolTipAt(const QPoint& pos) const
{
    const int i = tileAt(pos);
    if (i < 0) return {};
    const int line = lineAt(i, pos.y());
    if (line < 0 || !shapedOf(i).elided[static_cast<std::size_t>(line)]) return {};
    return QString::fromStdString(textOf(tiles_[static_cast<std::size_t>(i)], line));
}

bool PlantView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString whole = toolTipAt(help->pos());
        if (whole.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), whole, this);
        return true;
    }
    return QWidget::event(e);
}

// Stops at the ends: with 9 tiles in 4 columns, Down from index 6 asks for 10 and lands on 8. It
// chooses nothing by itself.
void PlantView::moveFocus(int to)
{
    if (tiles_.empty()) return;
    const int was = focus_;
    focus_ = std::clamp(to, 0, static_cast<int>(tiles_.size()) - 1);
    if (focus_ != was) update(QRegion(tileRect(was)) + tileRect(focus_));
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
    // Other keys go on to the base class, so that a parent can still use them.
    default: QWidget::keyPressEvent(e); return;
    }
}

void PlantView::mousePressEvent(QMouseEvent* e)
{
    const int i = tileAt(e->position().toPoint());
    if (i < 0) return;
    // Before the signal, because focusCell() names the cell to choose. Other buttons move the
    // focus without choosing.
    moveFocus(i);
    if (e->button() == Qt::LeftButton) Q_EMIT cellChosen(focusCell());
}

// Qt sends this in place of the second press, so a double click emits cellChosen twice; a receiver
// must bear the repeat, as PlantWindow::openCell does by raising the window already open.
void PlantView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void PlantView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Narrower tiles elide their texts anew.
    if (tileWidth(width()) != shapedWidth_) forgetShapes();
    // The width decides the number of columns and so the rows. The minimum height is what makes a
    // resizable scroll area scroll instead of squeezing the view.
    setMinimumHeight(heightForWidth(width()));
}

void PlantView::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Another font, or another language's texts around them: laid out anew.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LanguageChange) {
        forgetShapes();
        update();
    }
}

// The dashed frame is painted only while the view has the focus, so the focused tile is drawn
// again when it comes, and likewise when it goes.
void PlantView::focusInEvent(QFocusEvent*)
{
    if (!tiles_.empty()) update(tileRect(focus_));
}

void PlantView::focusOutEvent(QFocusEvent*)
{
    if (!tiles_.empty()) update(tileRect(focus_));
}

}  // namespace quv::host
