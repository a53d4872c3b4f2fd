#pragma once
// A widget over a temporary installation, with helpers to grab it and to probe the pixel at a
// point given in twips of the form.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/temp_installation.h"
#include "common/test_clock.h"
#include "elements/iconloader.h"
#include "form/color.h"
#include "control/displaycontext.h"
#include "diagnosis/quvglobal.h"
#include "qt/iconcache.h"
#include "qt/qtuiloop.h"
#include "qt/quvdiagwidget.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/language.h"

namespace quv::test {

class AnyIcon : public elements::IconLoader {
public:
    bool load(const std::string&) override { return true; }
};

inline shell::DisplayServices widgetServices(elements::IconLoader& icons, platform::Clock* clock = nullptr)
{
    shell::DisplayServices s;
    s.icons = &icons;
    s.clock = clock;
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

// The widget's time is the test's: the picture stays live between polls however long a test
// takes, and turns not live for want of reads only when the test moves the clock.
class WidgetTest : public ::testing::Test {
protected:
    TempInstallation install;
    AnyIcon icons;
    TestClock clock;
    qt::QuvDiagWidget widget{widgetServices(icons, &clock)};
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
    // A colour as the widget shows it, system colours resolved to its palette.
    QColor shown(form::Color c) const
    {
        qt::IconCache noIcons;
        qt::ViewState noViews;
        return qt::RenderContext(widget.zoom(), widget.palette(), widget.style(), noIcons, noViews).color(c);
    }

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

namespace quv::test {

// The example cell's configuration and icons, copied into the installation.
inline void copyCellConfiguration(const TempInstallation& install)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(QUVDIAG_SOURCE_DIR) / "examples/cell/c/DOV/Roboter";
    const fs::path to = install.driveC() / "DOV" / "Roboter";
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Answers every text with its key, as the language library does for a key it has no text for.
class KeyLanguage : public LanguageLibrary {
public:
    std::string GetLanguageString(std::string_view, std::string_view key) override { return std::string(key); }
    std::string GetLanguageStringParams(std::string_view, std::string_view key, std::string_view) override { return std::string(key); }
};

// The widget over a laid-out circuit: the example cell's configuration and icons copied into
// the installation, a simulation file of a chosen number of nodes (the cell's node types in
// turn; the nodes listed as not ready have inputs open), started with InitQuv(true) and polled
// once, as a host starts it.
class CircuitTest : public WidgetTest {
protected:
    static constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";

    // The process-wide flags start fresh for every test and are left fresh.
    CircuitTest() : previousLanguage_(languageLibrary())
    {
        resetQuvGlobal();
        setLanguageLibrary(std::make_shared<KeyLanguage>());
    }
    ~CircuitTest() override
    {
        resetQuvGlobal();
        setLanguageLibrary(previousLanguage_);
    }

    // What the simulation file's nodes (numbered from 1) and error protocol say.
    struct Image {
        std::vector<int> notReady;      // inputs open: not ready
        std::vector<int> channelError;  // channel B disagrees with channel A: error
        std::vector<int> timedOut;      // answering with the time-out marker: fatal
        int protocolCode = 0;           // the error protocol's code byte
    };

    // Writes the simulation file: count nodes, the node types of the example cell in turn.
    void simulationFile(int count, const Image& image)
    {
        static constexpr int types[] = {15, 10, 14, 6, 5, 8, 10, 9, 7, 11};
        const auto in = [](const std::vector<int>& nodes, int n) { return std::find(nodes.begin(), nodes.end(), n) != nodes.end(); };
        std::string text = "Test circuit\r\nNodes=" + std::to_string(count) + "\r\n0,0,0,0\r\n";
        for (int i = 0; i < count; ++i) {
            const int n = i + 1;
            text += in(image.timedOut, n) ? std::string("255") : std::to_string(i);
            text += in(image.notReady, n) ? ",191,0,247," : ",255,1,247,";
            text += in(image.channelError, n) ? "254," : "255,";
            text += std::to_string(types[i % 10]) + "\r\n";
        }
        install.writeFile(kSimFile, text + std::to_string(image.protocolCode) + ",0,0,0,0,0\r\n");
    }
    // Writes the simulation file: count nodes, those in notReady with inputs open.
    void simulationFile(int count, std::vector<int> notReady = {}) { simulationFile(count, notReadyAt(std::move(notReady))); }
    static Image notReadyAt(std::vector<int> nodes)
    {
        Image image;
        image.notReady = std::move(nodes);
        return image;
    }

    // Starts the widget on count nodes and lets the first poll happen.
    void start(int count, const Image& image)
    {
        copyCellConfiguration();
        simulationFile(count, image);
        widget.InitQuv(true);
        tick();
    }
    void start(int count, std::vector<int> notReady = {}) { start(count, notReadyAt(std::move(notReady))); }

    // One tick of the poll timer, delivered as Qt delivers it, then the repaint.
    void tick()
    {
        QTimer* t = widget.uiLoop().qtimer(form.Timer1);
        ASSERT_NE(t, nullptr);
        QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection);
        settle();
    }

    elements::QuvDiagNode& node(int16_t i) { return form.QuvDiagNode(i); }

    // What the widget shows on screen now: the pixels its repaints left in the window.
    QImage onScreen()
    {
        settle();
        return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(), widget.size()));
    }

private:
    std::shared_ptr<LanguageLibrary> previousLanguage_;

    void copyCellConfiguration() { test::copyCellConfiguration(install); }
};

}  // namespace quv::test
