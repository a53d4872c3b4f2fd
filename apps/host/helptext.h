#pragma once
// What the Help shows: every key of the window as its menu entry names it, then the control's
// own keys and gestures, then the version; in the control's language (text looks a key up).
#include <QList>
#include <QString>
#include <functional>

class QAction;

namespace quv::host {

// The text of a menu entry without its accelerator mark.
QString withoutMnemonic(QString s);

// The Help's HTML for the actions of a window (those with a shortcut).
QString keysAndGestures(const QList<QAction*>& actions, const std::function<QString(const char* key)>& text);

}  // namespace quv::host
