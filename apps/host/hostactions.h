#pragma once
// The window's menus and soft keys. Every host operation is a menu entry with its key, shown
// beside it; the operations an operator uses all the time are soft keys beside the display as
// well, as on an operator panel. The display's operations go to the display directly; the few
// of the window's own to the window.
#include <QList>

class QAction;

namespace quv::host {

class HostWindow;

struct HostActions {
    // The two layouts: they switch the circuit view, so they are off while a detail view is open.
    QAction* large = nullptr;
    QAction* compact = nullptr;
};

// Builds the menu bar, the soft keys and every shortcut of window (the shortcuts are actions of
// the window, so that they work wherever its focus is). readOnly: a remote cell's window, which
// neither edits nor saves the configuration.
HostActions buildHostActions(HostWindow& window, bool readOnly);

}  // namespace quv::host
