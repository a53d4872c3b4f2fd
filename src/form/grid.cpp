/*
 * Holds a table of cells with heading rows and columns, a current cell and a first visible row,
 * and keeps them consistent as the table changes. Changes of shape go through structure(), moves
 * of the current cell through moveTo() and changes of one cell through content(); each stores
 * first and notifies afterwards. The first two also call keepTopRow(), which scrolls no further
 * than needed. cells_, rowHeights_ and colWidths_ must be resized together, and at least one row
 * and column must remain.
 */
#include "form/grid.h"

#include <algorithm>

#include "form/form.h"
#include "form/formfailures.h"
#include "form/keycodes.h"
#include "form/properties.h"
#include "support/json.h"

namespace quv::form {

Grid::Grid(std::string name, Element* parent)
    : Element(std::move(name), parent),
      cells_(2, std::vector<Cell>(2)),
      colWidths_(2, defaultColWidth),
      rowHeights_(2, defaultRowHeight)
{
    setTabStop(true);
}

const Grid::Cell& Grid::cell(int32_t r, int32_t c) const
{
    if (r < 0 || r >= Rows() || c < 0 || c >= cols_) fail(errInvalidPropertyIndex);
    return cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

Grid::Cell& Grid::cell(int32_t r, int32_t c)
{
    // The const overload does the range check; casting the result back is valid because this
    // object is not const here.
    return const_cast<Cell&>(static_cast<const Grid&>(*this).cell(r, c));
}

// Neither the headings nor the last remaining row can be cut away. Shrinking from 10 rows to 5
// with the current row at 7 first reports the new shape, then moves the current cell to row 4, so
// handlers of the first step can still see row 7.
void Grid::setRows(int32_t n)
{
    if (n < 1 || n < fixedRows_) fail(errInvalidProperty);
    if (n == Rows()) return;
    cells_.resize(static_cast<std::size_t>(n), std::vector<Cell>(static_cast<std::size_t>(cols_)));
    rowHeights_.resize(static_cast<std::size_t>(n), defaultRowHeight);
    structure(prop::Rows);
    if (row_ >= n) moveTo(n - 1, col_);
}

void Grid::setCols(int32_t n)
{
    if (n < 1 || n < fixedCols_) fail(errInvalidProperty);
    if (n == cols_) return;
    cols_ = n;
    // Every row is resized, so all keep cols_ cells; text in the remaining columns stays, and
    // cells cut off are lost.
    for (auto& row : cells_) row.resize(static_cast<std::size_t>(n));
    colWidths_.resize(static_cast<std::size_t>(n), defaultColWidth);
    structure(prop::Cols);
    if (col_ >= n) moveTo(row_, n - 1);
}

void Grid::setFixedRows(int32_t n)
{
    // The property was already reported by assignInRange, so structure() gets an empty name and
    // does not report it twice.
    if (assignInRange(fixedRows_, n, 0, Rows(), prop::FixedRows)) structure({});
}

void Grid::setFixedCols(int32_t n)
{
    if (assignInRange(fixedCols_, n, 0, cols_, prop::FixedCols)) structure({});
}

// Splits the text at tabs into one new last row. With two columns, "a\tb\tc" fills a and b and
// drops c; "a" alone leaves the second cell empty.
void Grid::AddItem(std::string_view text)
{
    std::vector<Cell> row(static_cast<std::size_t>(cols_));
    std::size_t c = 0;
    while (c < row.size()) {
        const auto tab = text.find('\t');
        row[c++].text = std::string(text.substr(0, tab));
        // Without a further tab the rest of the text is already stored. Going on would remove
        // nothing, as npos + 1 wraps to 0, and repeat that text in the remaining cells.
        if (tab == std::string_view::npos) break;
        text.remove_prefix(tab + 1);
    }
    cells_.push_back(std::move(row));
    rowHeights_.push_back(defaultRowHeight);
    structure(prop::Rows);
}

void Grid::setRow(int32_t r)
{
    if (r < 0 || r >= Rows()) fail(errGridInvalidRow);
    moveTo(r, col_);
}

void Grid::setCol(int32_t c)
{
    if (c < 0 || c >= cols_) fail(errGridInvalidCol);
    moveTo(row_, c);
}

// Both numbers are checked before the move, so a bad column leaves the row alone too. Handlers
// hear one move, where setRow() and then setCol() could give two.
void Grid::setRowCol(int32_t r, int32_t c)
{
    if (r < 0 || r >= Rows()) fail(errGridInvalidRow);
    if (c < 0 || c >= cols_) fail(errGridInvalidCol);
    moveTo(r, c);
}

// Expects a cell inside the grid, as the callers have checked or clamped it. Row and column are
// both stored before the first notification, so no handler sees a half-made move, and the scroll
// position is settled before enterCell fires.
void Grid::moveTo(int32_t r, int32_t c)
{
    if (r == row_ && c == col_) return;
    const bool rowMoved = r != row_;
    const bool colMoved = c != col_;
    row_ = r;
    col_ = c;
    if (rowMoved) notify(prop::Row);
    if (colMoved) notify(prop::Col);
    keepTopRow();
    enterCell.emit();
    rowColChange.emit();
}

void Grid::setTextMatrix(int32_t r, int32_t c, std::string t)
{
    Cell& cl = cell(r, c);
    if (cl.text == t) return;
    cl.text = std::move(t);
    content(r, c, prop::TextMatrix);
}

Color Grid::cellBackColor(int32_t r, int32_t c) const
{
    const Cell& cl = cell(r, c);
    // A cell's own colour wins; otherwise it follows the grid's heading or body colour, including
    // later changes of that.
    return cl.back.value_or(isFixed(r, c) ? backColorFixed_ : backColor_);
}

Color Grid::cellForeColor(int32_t r, int32_t c) const
{
    const Cell& cl = cell(r, c);
    return cl.fore.value_or(isFixed(r, c) ? foreColorFixed_ : foreColor_);
}

void Grid::setCellBackColorAt(int32_t r, int32_t c, Color color)
{
    Cell& cl = cell(r, c);
    // A cell without its own colour differs from any colour, so setting one equal to the grid's
    // default is still stored and reported.
    if (cl.back == color) return;
    cl.back = color;
    content(r, c, prop::CellBackColor);
}

void Grid::setCellForeColorAt(int32_t r, int32_t c, Color color)
{
    Cell& cl = cell(r, c);
    if (cl.fore == color) return;
    cl.fore = color;
    content(r, c, prop::CellForeColor);
}

double Grid::ColWidth(int32_t c) const
{
    if (c < 0 || c >= cols_) fail(errInvalidPropertyIndex);
    return colWidths_[static_cast<std::size_t>(c)];
}

void Grid::setColWidth(int32_t c, double w)
{
    if (c < 0 || c >= cols_) fail(errInvalidPropertyIndex);
    // A width of 0 is accepted.
    if (w < 0) fail(errInvalidProperty);
    if (assign(colWidths_[static_cast<std::size_t>(c)], w, prop::ColWidth)) structure({});
}

double Grid::RowHeight(int32_t r) const
{
    if (r < 0 || r >= Rows()) fail(errInvalidPropertyIndex);
    return rowHeights_[static_cast<std::size_t>(r)];
}

void Grid::setRowHeight(int32_t r, double h)
{
    if (r < 0 || r >= Rows()) fail(errInvalidPropertyIndex);
    if (h < 0) fail(errInvalidProperty);
    if (assign(rowHeights_[static_cast<std::size_t>(r)], h, prop::RowHeight)) structure({});
}

void Grid::structure(std::string_view property)
{
    if (!property.empty()) notify(property);
    // The first visible row is put right before structureChanged fires, so its handlers can draw
    // from it.
    keepTopRow();
    structureChanged.emit();
}

void Grid::content(int32_t r, int32_t c, std::string_view property)
{
    notify(property);
    cellChanged.emit(r, c);
}

// When every row is a heading, the last row stands in, so the result is a valid row: 3 rows, all
// fixed, give 2.
int32_t Grid::firstScrollableRow() const noexcept { return std::min(fixedRows_, Rows() - 1); }

// The height left below the heading rows; it goes negative when these are taller than the grid.
double Grid::scrollingRoom() const noexcept
{
    double room = Height();
    for (int32_t r = 0; r < fixedRows_ && r < Rows(); ++r) room -= rowHeights_[static_cast<std::size_t>(r)];
    return room;
}

int32_t Grid::lastTopRow() const noexcept
{
    // The highest first row that still fills the room: no empty space below the last row.
    const double room = scrollingRoom();
    // Starts from the last row, which counts even when it alone is too tall, and adds rows upwards
    // while they fit. With 10 rows of 250, one of them fixed, and a height of 1000, the room is
    // 750: rows 9, 8 and 7 fit, row 6 would make 1000, so the result is 7.
    int32_t top = Rows() - 1;
    double used = rowHeights_[static_cast<std::size_t>(top)];
    while (top > firstScrollableRow() && used + rowHeights_[static_cast<std::size_t>(top - 1)] <= room)
        used += rowHeights_[static_cast<std::size_t>(--top)];
    return top;
}

void Grid::setTopRow(int32_t r)
{
    if (r < firstScrollableRow() || r >= Rows()) fail(errGridInvalidRow);
    // A row too far down is pulled back, not refused: where lastTopRow() is 7, asking for 9 stores
    // 7.
    assign(topRow_, std::min(r, lastTopRow()), prop::TopRow);
}

void Grid::keepTopRow()
{
    // The table may have shrunk or gained heading rows since topRow_ was stored, so it is first
    // brought back into range.
    int32_t top = std::clamp(topRow_, firstScrollableRow(), Rows() - 1);
    // While Rows shrinks, the current cell is pulled in just after this.
    const int32_t current = std::min(row_, Rows() - 1);
    // A current cell in a heading row is in view anyway and causes no scrolling. Otherwise, with
    // rows of 250 and a room of 750, first row 1 and current row 5 need 1250; dropping rows 1 and
    // 2 leaves 750, so row 3 becomes the first.
    if (current >= fixedRows_) {
        // The scrolling rows share what the fixed rows leave of the height; the current row
        // must fit in it, as the last visible row at the lowest.
        const double room = scrollingRoom();
        if (current < top) top = current;
        double used = 0;
        for (int32_t r = top; r <= current; ++r) used += rowHeights_[static_cast<std::size_t>(r)];
        while (top < current && used > room) used -= rowHeights_[static_cast<std::size_t>(top++)];
    }
    // Pulling the first row up to lastTopRow() cannot push the current row out, as all rows from
    // there to the end fit.
    assign(topRow_, std::min(top, lastTopRow()), prop::TopRow);
}

void Grid::onHeightChanged() { keepTopRow(); }

void Grid::userClick(int32_t r, int32_t c)
{
    Form* f = form();
    if (!f) fail(errInvalidCall);
    // Comes before the checks of the cell, so a click on a heading still gives the grid the focus
    // and fires clicked before it fails.
    f->userClick(*this);
    if (r < 0 || r >= Rows() || c < 0 || c >= cols_) fail(errInvalidProperty);
    // Heading cells are not picked by a click.
    if (isFixed(r, c))
        throw Failure(errInvalidProperty, formFailureDescription(errInvalidProperty) + ": cell " + std::to_string(r) + "," +
                                              std::to_string(c) + " of " + qualifiedName() + " is a heading");
    setRowCol(r, c);
}

void Grid::defaultKey(int16_t keyCode, int16_t /*shift*/)
{
    // The arrow keys, Home and End move the current cell within the scrolling cells, stopping
    // at the edges; PageUp and PageDown go to the first and last scrolling row.
    if (fixedRows_ >= Rows() || fixedCols_ >= cols_) return;
    // The bounds are in order because grids without scrolling cells returned above. The axis that
    // a key does not move is clamped too, so Right from heading row 0 with one fixed row lands in
    // row 1.
    const auto inRows = [&](int32_t r) { return std::clamp(r, fixedRows_, Rows() - 1); };
    const auto inCols = [&](int32_t c) { return std::clamp(c, fixedCols_, cols_ - 1); };
    int32_t r = row_;
    int32_t c = col_;
    switch (keyCode) {
    case key::Up: r = inRows(r - 1); c = inCols(c); break;
    case key::Down: r = inRows(r + 1); c = inCols(c); break;
    case key::Left: c = inCols(c - 1); r = inRows(r); break;
    case key::Right: c = inCols(c + 1); r = inRows(r); break;
    case key::Home: c = fixedCols_; r = inRows(r); break;
    case key::End: c = cols_ - 1; r = inRows(r); break;
    case key::PageUp: r = fixedRows_; c = inCols(c); break;
    case key::PageDown: r = Rows() - 1; c = inCols(c); break;
    default: return;
    }
    // At an edge the target equals the current cell, and moveTo() then fires nothing.
    moveTo(r, c);
}

// A current cell among the headings does not count as selected.
bool Grid::isSelectedCell(int32_t r, int32_t c) const noexcept { return r == row_ && c == col_ && !isFixed(r, c); }

void Grid::writeProperties(JsonWriter& w) const
{
    writeCommon(w, true);
    w.key(prop::Rows).value(Rows());
    w.key(prop::Cols).value(cols_);
    w.key(prop::FixedRows).value(fixedRows_);
    w.key(prop::FixedCols).value(fixedCols_);
    w.key(prop::Row).value(row_);
    w.key(prop::Col).value(col_);
    w.key(prop::ColWidth).beginArray();
    for (double cw : colWidths_) w.value(cw);
    w.endArray();
    w.key(prop::RowHeight).beginArray();
    for (double rh : rowHeights_) w.value(rh);
    w.endArray();
    w.key(prop::BackColor).value(colorValue(backColor_));
    w.key(prop::ForeColor).value(colorValue(foreColor_));
    w.key(prop::BackColorFixed).value(colorValue(backColorFixed_));
    w.key(prop::ForeColorFixed).value(colorValue(foreColorFixed_));
    w.key(prop::BackColorSel).value(colorValue(backColorSel_));
    w.key(prop::ForeColorSel).value(colorValue(foreColorSel_));
    w.key(prop::ScrollBars).value(scrollBars_);
    // Writes one array per row, so a value is found as [row][column].
    const auto matrix = [&](std::string_view name, auto&& valueOf) {
        w.key(name).beginArray();
        for (int32_t r = 0; r < Rows(); ++r) {
            w.beginArray();
            for (int32_t c = 0; c < cols_; ++c) valueOf(r, c);
            w.endArray();
        }
        w.endArray();
    };
    matrix(prop::TextMatrix, [&](int32_t r, int32_t c) { w.value(TextMatrix(r, c)); });
    // These are the colours in effect, so cells without their own show the grid's.
    matrix(prop::CellBackColor, [&](int32_t r, int32_t c) { w.value(colorValue(cellBackColor(r, c))); });
    matrix(prop::CellForeColor, [&](int32_t r, int32_t c) { w.value(colorValue(cellForeColor(r, c))); });
    w.key(prop::TopRow).value(topRow_);
    w.key(prop::SelectedCells).beginArray();
    // The list holds at most one pair: [[2,1]] for row 2, column 1, or nothing when the current
    // cell is a heading.
    if (isSelectedCell(row_, col_)) w.beginArray().value(row_).value(col_).endArray();
    w.endArray();
    writeFont(w, font_);
}

}  // namespace quv::form
