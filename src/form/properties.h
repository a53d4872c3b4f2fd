/*
 * Gives each property name one constant that setters and dumps share. A label's setCaption, for
 * example, passes prop::Caption to assign, and its writeProperties uses the same constant as the
 * JSON key, so a changed spelling here alters both at once. The constants view string literals,
 * which live as long as the program, so a name may be kept without copying it.
 */
#pragma once
// The names of the widget properties as the change notifications, the dump and the renderer
// spell them: one spelling for every place that names a property.
#include <string_view>

namespace quv::form::prop {

// Every widget.
inline constexpr std::string_view Kind = "Kind";
// The box of a widget. A line inherits these four but is placed by X1, Y1, X2 and Y2 instead.
inline constexpr std::string_view Left = "Left";
inline constexpr std::string_view Top = "Top";
inline constexpr std::string_view Width = "Width";
inline constexpr std::string_view Height = "Height";
inline constexpr std::string_view Visible = "Visible";
inline constexpr std::string_view Enabled = "Enabled";
inline constexpr std::string_view TabStop = "TabStop";
inline constexpr std::string_view TabIndex = "TabIndex";

// A container's list of contained widgets (paint order) changed.
inline constexpr std::string_view Children = "Children";

// Labels, panels, shapes, lines, pictures, text boxes.
inline constexpr std::string_view Caption = "Caption";
// Shared by labels, panels and grids: the name alone does not tell which kind of widget changed.
inline constexpr std::string_view BackColor = "BackColor";
inline constexpr std::string_view ForeColor = "ForeColor";
inline constexpr std::string_view BackStyle = "BackStyle";
inline constexpr std::string_view Alignment = "Alignment";
inline constexpr std::string_view BorderStyle = "BorderStyle";
inline constexpr std::string_view FontName = "FontName";
inline constexpr std::string_view FontSize = "FontSize";
inline constexpr std::string_view FontBold = "FontBold";
inline constexpr std::string_view Shape = "Shape";
inline constexpr std::string_view FillColor = "FillColor";
inline constexpr std::string_view FillStyle = "FillStyle";
inline constexpr std::string_view BorderColor = "BorderColor";
inline constexpr std::string_view BorderWidth = "BorderWidth";
inline constexpr std::string_view X1 = "X1";
inline constexpr std::string_view Y1 = "Y1";
inline constexpr std::string_view X2 = "X2";
inline constexpr std::string_view Y2 = "Y2";
// Names the picture's source string, set through setSource. Inside prop it does not clash with the
// class form::Picture, but a using-directive for prop within form would make the plain name
// ambiguous.
inline constexpr std::string_view Picture = "Picture";
inline constexpr std::string_view Stretch = "Stretch";
inline constexpr std::string_view Text = "Text";
inline constexpr std::string_view MultiLine = "MultiLine";
inline constexpr std::string_view Locked = "Locked";

// Grids.
inline constexpr std::string_view Rows = "Rows";
// Rows and Cols are counts, Row and Col below are positions from 0: with Rows at 3, Row runs from
// 0 to 2.
inline constexpr std::string_view Cols = "Cols";
inline constexpr std::string_view FixedRows = "FixedRows";
inline constexpr std::string_view FixedCols = "FixedCols";
inline constexpr std::string_view Row = "Row";
inline constexpr std::string_view Col = "Col";
inline constexpr std::string_view TopRow = "TopRow";
// Names the property without saying which column, and RowHeight likewise; the grid's
// structureChanged asks for the whole layout anew.
inline constexpr std::string_view ColWidth = "ColWidth";
inline constexpr std::string_view RowHeight = "RowHeight";
inline constexpr std::string_view BackColorFixed = "BackColorFixed";
inline constexpr std::string_view ForeColorFixed = "ForeColorFixed";
inline constexpr std::string_view BackColorSel = "BackColorSel";
inline constexpr std::string_view ForeColorSel = "ForeColorSel";
inline constexpr std::string_view ScrollBars = "ScrollBars";
// This and the two cell colours carry no position; the grid's cellChanged signal brings the row
// and column.
inline constexpr std::string_view TextMatrix = "TextMatrix";
inline constexpr std::string_view CellBackColor = "CellBackColor";
inline constexpr std::string_view CellForeColor = "CellForeColor";
inline constexpr std::string_view SelectedCells = "SelectedCells";

// Trees (Nodes: the entries; Key ... Expanded: the members of one entry in the dump).
inline constexpr std::string_view ImageList = "ImageList";
inline constexpr std::string_view LabelEdit = "LabelEdit";
inline constexpr std::string_view SelectedItem = "SelectedItem";
inline constexpr std::string_view Editing = "Editing";
inline constexpr std::string_view Nodes = "Nodes";
// A plain word such as this one or Parent stays apart from other identifiers by the prop
// namespace, so write it qualified.
inline constexpr std::string_view Key = "Key";
inline constexpr std::string_view Parent = "Parent";
inline constexpr std::string_view Image = "Image";
inline constexpr std::string_view Expanded = "Expanded";

// Scroll bars and timers.
inline constexpr std::string_view Min = "Min";
inline constexpr std::string_view Max = "Max";
inline constexpr std::string_view Value = "Value";
inline constexpr std::string_view SmallChange = "SmallChange";
inline constexpr std::string_view LargeChange = "LargeChange";
inline constexpr std::string_view Interval = "Interval";

}  // namespace quv::form::prop
