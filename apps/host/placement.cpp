#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>
#include <algorithm>

namespace quv::host {

namespace {

// Room kept free of the screen's available area for the window manager's frame.
constexpr int kFrameAllowance = 48;

QSettings layoutSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "QuvDiag", "quvdiag-host"); }

}  // namespace

QRect roomOnScreenOf(const QWidget* w)
{
    const QScreen* sc = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!sc) return {};
    const QRect r = sc->availableGeometry();
    return r.adjusted(0, 0, 0, -std::min(kFrameAllowance, r.height() / 4));
}

void placeOnScreen(QWidget& window, QSplitter& split, QSize asked, bool remember)
{
    QSize want = asked.isValid() ? asked : window.sizeHint();
    if (remember) {
        QSettings s = layoutSettings();
        // A size asked for on the command line wins over the remembered one.
        if (!asked.isValid() && window.restoreGeometry(s.value("window/geometry").toByteArray())) want = window.size();
        split.restoreState(s.value("window/split").toByteArray());
    }
    // The display scales down to what is left (or scrolls at a fixed zoom).
    const QRect room = roomOnScreenOf(&window);
    if (room.isEmpty()) {
        window.resize(want);
        return;
    }
    window.resize(want.boundedTo(room.size()));
    if (!room.contains(window.frameGeometry())) window.move(room.topLeft());
}

void keepFrameOnScreen(QWidget& window)
{
    const QRect room = roomOnScreenOf(&window);
    const QRect frame = window.frameGeometry();
    if (room.isEmpty() || room.contains(frame)) return;
    const QSize margins = frame.size() - window.geometry().size();
    window.resize(window.size().boundedTo(room.size() - margins));
    const QRect now = window.frameGeometry();
    window.move(std::clamp(now.x(), room.left(), std::max(room.left(), room.right() - now.width() + 1)),
                std::clamp(now.y(), room.top(), std::max(room.top(), room.bottom() - now.height() + 1)));
}

void rememberLayout(const QWidget& window, const QSplitter& split)
{
    QSettings s = layoutSettings();
    s.setValue("window/geometry", window.saveGeometry());
    s.setValue("window/split", split.saveState());
}

}  // namespace quv::host
