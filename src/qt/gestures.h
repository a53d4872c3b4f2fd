#pragma once
// The user's gestures as the model hears them. Each rule here moves into the model (one entry
// point per gesture, shared with the command-line script); until then the widget keeps them in
// this one place, so that the painters decide nothing on their own.
#include <cstdint>
#include <vector>

namespace quv::form {
class Element;
class Form;
class Grid;
class ScrollBar;
class Tree;
}  // namespace quv::form

namespace quv::qt::gestures {

// Moves into the model: only a widget that is shown and enabled can be clicked.
bool clickable(const form::Element& e);

// Moves into the model: a click on a widget that can take the focus gives it the focus.
bool clickFocus(form::Form& f, form::Element& e);

// Moves into the model: a click on a grid cell gives the grid the focus first, then makes the
// cell current; heading cells (fixed rows or columns) are refused. Returns whether the cell
// became current.
bool clickGridCell(form::Form& f, form::Grid& g, int32_t row, int32_t col);

// Moves into the model: a click on a tree entry selects it before the focus arrives (so that
// receiving the focus does not select the first entry instead).
void clickTreeEntry(form::Form& f, form::Tree& t, int32_t entry);
// Moves into the model: a click on an entry's expander opens or closes it.
void toggleTreeEntry(form::Form& f, form::Tree& t, int32_t entry);
// Moves into the model: the user starts editing the selected entry's text (F2, or a click on
// the selected entry); refused while LabelEdit is 1 (manual: code starts edits).
bool userStartsLabelEdit(form::Tree& t);

// Moves into the model: the arrows and the trough of a scroll bar, and the release of its
// thumb (one change per release). A click gives the bar the focus first.
void scrollArrow(form::Form& f, form::ScrollBar& bar, int direction);
void scrollTrough(form::Form& f, form::ScrollBar& bar, int direction);
void scrollThumbReleased(form::Form& f, form::ScrollBar& bar, int16_t value);
// The wheel on a bar: a small step per notch, without taking the focus.
void scrollWheel(form::ScrollBar& bar, int steps);

// Moves into the model: a key press goes to Form::pressKey (the control's preview handler,
// then the focused widget's handlers); unless a handler swallowed it, the focused grid, tree or
// scroll bar then does what the platform's widget does with the key (arrows move the current
// cell, the selection, the value).
void pressKey(form::Form& f, int16_t keyCode, int16_t shift);

// The entries of t a user sees, in order: the top-level ones and the children of expanded
// entries; with the depth of each (0 for top-level).
struct VisibleEntry {
    int32_t entry;
    int depth;
};
std::vector<VisibleEntry> visibleEntries(const form::Tree& t);

}  // namespace quv::qt::gestures
