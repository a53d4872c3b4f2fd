#include "form/grid.h"

#include <algorithm>

#include "form/formfailures.h"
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
    return const_cast<Cell&>(static_cast<const Grid&>(*this).cell(r, c));
}

void Grid::setRows(int32_t n)
{
    if (n < 1 || n < fixedRows_) fail(errInvalidProperty);
    if (n == Rows()) return;
    cells_.resize(static_cast<std::size_t>(n), std::vector<Cell>(static_cast<std::size_t>(cols_)));
    rowHeights_.resize(static_cast<std::size_t>(n), defaultRowHeight);
    notify(prop::Rows);
    if (row_ >= n) moveTo(n - 1, col_);
}

void Grid::setCols(int32_t n)
{
    if (n < 1 || n < fixedCols_) fail(errInvalidProperty);
    if (n == cols_) return;
    cols_ = n;
    for (auto& row : cells_) row.resize(static_cast<std::size_t>(n));
    colWidths_.resize(static_cast<std::size_t>(n), defaultColWidth);
    notify(prop::Cols);
    if (col_ >= n) moveTo(row_, n - 1);
}

void Grid::setFixedRows(int32_t n)
{
    assignInRange(fixedRows_, n, 0, Rows(), prop::FixedRows);
}

void Grid::setFixedCols(int32_t n)
{
    assignInRange(fixedCols_, n, 0, cols_, prop::FixedCols);
}

void Grid::AddItem(std::string_view text)
{
    std::vector<Cell> row(static_cast<std::size_t>(cols_));
    std::size_t c = 0;
    while (c < row.size()) {
        const auto tab = text.find('\t');
        row[c++].text = std::string(text.substr(0, tab));
        if (tab == std::string_view::npos) break;
        text.remove_prefix(tab + 1);
    }
    cells_.push_back(std::move(row));
    rowHeights_.push_back(defaultRowHeight);
    notify(prop::Rows);
}

void Grid::setRow(int32_t r)
{
    if (r < 0 || r >= Rows()) fail(errInvalidProperty);
    moveTo(r, col_);
}

void Grid::setCol(int32_t c)
{
    if (c < 0 || c >= cols_) fail(errInvalidProperty);
    moveTo(row_, c);
}

void Grid::setRowCol(int32_t r, int32_t c)
{
    if (r < 0 || r >= Rows() || c < 0 || c >= cols_) fail(errInvalidProperty);
    moveTo(r, c);
}

void Grid::moveTo(int32_t r, int32_t c)
{
    if (r == row_ && c == col_) return;
    const bool rowMoved = r != row_;
    const bool colMoved = c != col_;
    row_ = r;
    col_ = c;
    if (rowMoved) notify(prop::Row);
    if (colMoved) notify(prop::Col);
    enterCell.emit();
    rowColChange.emit();
}

void Grid::setTextMatrix(int32_t r, int32_t c, std::string t)
{
    Cell& cl = cell(r, c);
    if (cl.text == t) return;
    cl.text = std::move(t);
    notify(prop::TextMatrix);
}

Color Grid::cellBackColor(int32_t r, int32_t c) const
{
    const Cell& cl = cell(r, c);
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
    if (cl.back == color) return;
    cl.back = color;
    notify(prop::CellBackColor);
}

void Grid::setCellForeColorAt(int32_t r, int32_t c, Color color)
{
    Cell& cl = cell(r, c);
    if (cl.fore == color) return;
    cl.fore = color;
    notify(prop::CellForeColor);
}

double Grid::ColWidth(int32_t c) const
{
    if (c < 0 || c >= cols_) fail(errInvalidPropertyIndex);
    return colWidths_[static_cast<std::size_t>(c)];
}

void Grid::setColWidth(int32_t c, double w)
{
    if (c < 0 || c >= cols_) fail(errInvalidPropertyIndex);
    if (w < 0) fail(errInvalidProperty);
    assign(colWidths_[static_cast<std::size_t>(c)], w, prop::ColWidth);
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
    assign(rowHeights_[static_cast<std::size_t>(r)], h, prop::RowHeight);
}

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
    matrix(prop::CellBackColor, [&](int32_t r, int32_t c) { w.value(colorValue(cellBackColor(r, c))); });
    matrix(prop::CellForeColor, [&](int32_t r, int32_t c) { w.value(colorValue(cellForeColor(r, c))); });
}

}  // namespace quv::form
