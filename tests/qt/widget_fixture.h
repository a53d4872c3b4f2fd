#pragma once
// A widget over a temporary installation, with helpers to grab it and to probe the pixel at a
// point given in twips of the form.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <string>

#include "common/temp_installation.h"
#include "elements/iconloader.h"
#include "form/color.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay_p.h"
#include "qt/rendercontext.h"

namespace quv::test {

class AnyIcon : public elements::IconLoader {
public:
    bool load(const std::string&) override { return true; }
};

inline shell::DisplayServices widgetServices(elements::IconLoader& icons)
{
    shell::DisplayServices s;
    s.icons = &icons;
    return s;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

class WidgetTest : public ::testing::Test {
protected:
    TempInstallation install;
    AnyIcon icons;
    qt::QuvDiagWidget widget{widgetServices(icons)};
    control::DisplayForm& form = widget.display().form();

    WidgetTest() { widget.show(); }

    // Lets the queued repaint requests run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QImage grab()
    {
        settle();
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The pixel at a point in absolute twips of the form.
    QPoint at(double x, double y) const
    {
        const double s = widget.zoom() / 15.0;
        return QPoint(static_cast<int>(x * s), static_cast<int>(y * s));
    }

    QColor pixel(const QImage& img, double x, double y) const { return img.pixelColor(at(x, y)); }

    static QColor model(form::Color c) { return qt::rgbColor(c); }

    // The centre of an element on screen.
    QPoint centre(const form::Element& e) const { return widget.elementRect(e).center(); }

    void click(const QPoint& p, QEvent::Type type = QEvent::MouseButtonPress)
    {
        QMouseEvent press(type, QPointF(p), widget.mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        if (type == QEvent::MouseButtonPress) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), widget.mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&widget, &release);
        }
        settle();
    }

    void mouse(QEvent::Type type, const QPoint& p)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent ev(type, QPointF(p), widget.mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&widget, &ev);
    }

    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods);
        QApplication::sendEvent(&widget, &press);
        settle();
    }

    void wheel(const QPoint& p, int notches)
    {
        QWheelEvent ev(QPointF(p), widget.mapToGlobal(QPointF(p)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &ev);
        settle();
    }

    // Opens the detail panel where a view puts it.
    void showDetailPanel() { form.Picture2.setTop(0); }
};

}  // namespace quv::test
