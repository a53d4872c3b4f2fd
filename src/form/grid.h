#pragma once
// A grid of text cells with fixed (heading) rows and columns, per-cell colours and a current
// cell. Moving the current cell fires rowColChange and enterCell, whether the user or code moved
// it. Rows and columns count from 0; the fixed ones come first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/color.h"
#include "form/element.h"
#include "form/styles.h"
#include "form/properties.h"

namespace quv::form {

class Grid : public Element {
public:
    explicit Grid(std::string name, Element* parent = nullptr);

    std::string_view kind() const override { return "Grid"; }
    bool canTakeFocus() const override { return true; }

    int32_t Rows() const noexcept { return static_cast<int32_t>(cells_.size()); }
    int32_t Cols() const noexcept { return cols_; }
    int32_t FixedRows() const noexcept { return fixedRows_; }
    int32_t FixedCols() const noexcept { return fixedCols_; }
    // At least 1 and not below the fixed count, else failure 380. Shrinking keeps the cells that
    // remain and pulls the current cell in (which fires rowColChange).
    void setRows(int32_t n);
    void setCols(int32_t n);
    // 0 to the row (column) count, else failure 380.
    void setFixedRows(int32_t n);
    void setFixedCols(int32_t n);
    // Appends a row; its cells take the tab-separated parts of text from column 0 on.
    void AddItem(std::string_view text = {});

    int32_t Row() const noexcept { return row_; }
    int32_t Col() const noexcept { return col_; }
    // Any row (column) of the grid, fixed ones included; outside: failure 30009 (invalid Row
    // value) or 30010 (invalid Col value), nothing moves.
    void setRow(int32_t r);
    void setCol(int32_t c);
    // Both at once, as a click on a cell moves them: one enterCell and rowColChange. The row is
    // checked first (30009), then the column (30010); nothing moves when either is outside.
    void setRowCol(int32_t r, int32_t c);

    // The current cell.
    const std::string& Text() const { return cell(row_, col_).text; }
    void setText(std::string t) { setTextMatrix(row_, col_, std::move(t)); }
    Color CellBackColor() const { return cellBackColor(row_, col_); }
    void setCellBackColor(Color c) { setCellBackColorAt(row_, col_, c); }
    Color CellForeColor() const { return cellForeColor(row_, col_); }
    void setCellForeColor(Color c) { setCellForeColorAt(row_, col_, c); }

    // Any cell; a row or column outside the grid fails with 381 (invalid property array index).
    const std::string& TextMatrix(int32_t r, int32_t c) const { return cell(r, c).text; }
    void setTextMatrix(int32_t r, int32_t c, std::string t);
    // A cell's colours; a cell never coloured shows the grid's colours for its area.
    Color cellBackColor(int32_t r, int32_t c) const;
    Color cellForeColor(int32_t r, int32_t c) const;
    void setCellBackColorAt(int32_t r, int32_t c, Color color);
    void setCellForeColorAt(int32_t r, int32_t c, Color color);

    double ColWidth(int32_t c) const;
    void setColWidth(int32_t c, double w);
    double RowHeight(int32_t r) const;
    void setRowHeight(int32_t r, double h);

    Color BackColor() const noexcept { return backColor_; }
    void setBackColor(Color c) { assign(backColor_, c, prop::BackColor); }
    Color ForeColor() const noexcept { return foreColor_; }
    void setForeColor(Color c) { assign(foreColor_, c, prop::ForeColor); }
    Color BackColorFixed() const noexcept { return backColorFixed_; }
    Color ForeColorFixed() const noexcept { return foreColorFixed_; }
    // The colours of the current cell's highlight.
    Color BackColorSel() const noexcept { return backColorSel_; }
    void setBackColorSel(Color c) { assign(backColorSel_, c, prop::BackColorSel); }
    Color ForeColorSel() const noexcept { return foreColorSel_; }
    // ScrollBarsCode: 0 none, 1 horizontal, 2 vertical, 3 both.
    int16_t ScrollBars() const noexcept { return scrollBars_; }
    void setScrollBars(int16_t v) { assignInRange(scrollBars_, v, int16_t{0}, int16_t{3}, prop::ScrollBars); }
    void setScrollBars(ScrollBarsCode v) { setScrollBars(code(v)); }
    // The font of the text (default Arial 8.25 pt, as labels).
    const std::string& FontName() const noexcept { return font_.name; }
    void setFontName(std::string n) { setFontNameOf(font_, std::move(n)); }
    double FontSize() const noexcept { return font_.size; }
    void setFontSize(double pt) { setFontSizeOf(font_, pt); }
    bool FontBold() const noexcept { return font_.bold; }
    void setFontBold(bool b) { setFontBoldOf(font_, b); }

    // The first scrolling row shown below the fixed rows: FixedRows up to Rows - 1 (else 30009).
    // A move of the current cell, a change of the rows or of the height scrolls it so that the
    // current row (when it is not a fixed one) is visible within the grid's height.
    int32_t TopRow() const noexcept { return topRow_; }
    void setTopRow(int32_t r);
    // The highest TopRow that leaves no empty space below the last row: the end of the range a
    // renderer's scroll bar of the grid offers.
    int32_t lastTopRow() const noexcept;

    // Whether cell (r, c) is drawn in BackColorSel and ForeColorSel: the current cell when it
    // is not a fixed (heading) cell. The control shows or hides the highlight with the focus by
    // setting those colours. False for a cell outside the grid.
    bool isSelectedCell(int32_t r, int32_t c) const noexcept;

    // For renderers: cellChanged(r, c) after a cell's text or colour changed (one item to
    // update); structureChanged after rows or columns came or went (Rows, Cols, AddItem),
    // the fixed counts or a column width or row height changed (the whole grid to lay out
    // anew). The property notification (changed, elementChanged) fires as well, first.
    Signal<int32_t, int32_t> cellChanged;
    Signal<> structureChanged;

    // The user's click on cell (r, c): refused with 5 while the grid is hidden or disabled (see
    // Form::userClick); the grid takes the focus first, then the cell becomes current (one
    // enterCell and rowColChange). A heading (fixed) cell or a cell outside the grid is refused
    // with 380 after the focus moved; nothing else moves.
    void userClick(int32_t r, int32_t c);

    // Fired after the current row or column changed.
    Signal<> rowColChange;
    // Fired after a cell became the current one (with rowColChange, before it).
    Signal<> enterCell;

    static constexpr double defaultColWidth = 960;
    static constexpr double defaultRowHeight = 240;

    void writeProperties(JsonWriter& w) const override;

private:
    struct Cell {
        std::string text;
        std::optional<Color> back;
        std::optional<Color> fore;
    };
    const Cell& cell(int32_t r, int32_t c) const;
    Cell& cell(int32_t r, int32_t c);
    bool isFixed(int32_t r, int32_t c) const noexcept { return r < fixedRows_ || c < fixedCols_; }
    void moveTo(int32_t r, int32_t c);
    void structure(std::string_view property);
    void content(int32_t r, int32_t c, std::string_view property);
    int32_t firstScrollableRow() const noexcept;
    double scrollingRoom() const noexcept;
    void keepTopRow();
    void onHeightChanged() override;
    void defaultKey(int16_t keyCode, int16_t shift) override;

    std::vector<std::vector<Cell>> cells_;
    int32_t cols_ = 2;
    int32_t fixedRows_ = 1;
    int32_t fixedCols_ = 1;
    int32_t row_ = 1;
    int32_t col_ = 1;
    int32_t topRow_ = 1;
    std::vector<double> colWidths_;
    std::vector<double> rowHeights_;
    Color backColor_ = sysWindowBackground;
    Color foreColor_ = sysWindowText;
    Color backColorFixed_ = sysButtonFace;
    Color foreColorFixed_ = sysButtonText;
    Color backColorSel_ = sysHighlight;
    Color foreColorSel_ = sysHighlightText;
    int16_t scrollBars_ = code(ScrollBarsCode::Both);
    Font font_;
};

}  // namespace quv::form
