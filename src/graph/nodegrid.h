#pragma once
// The node grid (iNodeGrid): the node number shown in each cell of rows x columns, 1-based;
// 0 is an empty cell. Reaching a cell outside the grid fails with 9 (subscript out of range).
#include <cstdint>
#include <vector>

namespace quv::graph {

class NodeGrid {
public:
    NodeGrid() = default;
    // A grid of rows x columns empty cells; fails with 9 unless both are at least 1.
    NodeGrid(int16_t rows, int16_t columns);

    int16_t rows() const noexcept { return rows_; }
    int16_t columns() const noexcept { return columns_; }
    bool empty() const noexcept { return cells_.empty(); }

    int16_t& operator()(int16_t row, int16_t column);
    int16_t operator()(int16_t row, int16_t column) const;

    // Rows from the top, each from the left.
    std::vector<std::vector<int16_t>> rowsFromTop() const;

private:
    std::size_t at(int16_t row, int16_t column) const;

    int16_t rows_ = 0;
    int16_t columns_ = 0;
    std::vector<int16_t> cells_;
};

}  // namespace quv::graph
