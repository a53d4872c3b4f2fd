/*
 * Keeps the cells row by row in one flat vector. Both access operators go through at(), which
 * turns a 1-based row and column into an offset and throws before the vector is touched.
 */
#include "graph/nodegrid.h"

#include "support/failure.h"

namespace quv::graph {

NodeGrid::NodeGrid(int16_t rows, int16_t columns)
{
    if (rows < 1 || columns < 1) throw Failure(errSubscript);
    rows_ = rows;
    columns_ = columns;
    cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0);
}

std::size_t NodeGrid::at(int16_t row, int16_t column) const
{
    // A default-constructed grid has 0 rows, so every access to it fails here.
    if (row < 1 || row > rows_ || column < 1 || column > columns_) throw Failure(errSubscript);
    // With 3 columns, row 2, column 1 gives 1 * 3 + 0 = 3, the fourth cell.
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column - 1);
}

int16_t& NodeGrid::operator()(int16_t row, int16_t column) { return cells_[at(row, column)]; }
int16_t NodeGrid::operator()(int16_t row, int16_t column) const { return cells_[at(row, column)]; }

std::vector<std::vector<int16_t>> NodeGrid::rowsFromTop() const
{
    std::vector<std::vector<int16_t>> r;
    for (int16_t row = 1; row <= rows_; ++row) {
        std::vector<int16_t> cells;
        for (int16_t c = 1; c <= columns_; ++c) cells.push_back((*this)(row, c));
        r.push_back(std::move(cells));
    }
    return r;
}

}  // namespace quv::graph
