// The operator program on a copy of the example cell: its keys reach the host operations, its
// handlers follow the events, the banner says when the picture is not live, and --snapshot
// writes the window as a PNG.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QComboBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/scoped_env.h"
#include "common/temp_folder.h"
#include "control/viewtype.h"
#include "diagnosis/quvglobal.h"
#include "history/changehistory.h"
#include "history/historycsv.h"
#include "historymodel.h"
#include "historypanel.h"
#include "hostcell.h"
#include "hostui.h"
#include "hostwindow.h"
#include "platform/platform.h"
#include "qt/quvdiagwidget.h"
#include "control/displaycontext.h"
#include "form/label.h"
#include "form/tree.h"
#include "shell/quvdiagdisplay.h"

namespace quv::test {
namespace {

namespace fs = std::filesystem;



class HostWindowTest : public ::testing::Test {
protected:
    HostWindowTest() { resetQuvGlobal(); }
    ~HostWindowTest() override { resetQuvGlobal(); }

    host::HostWindow& window(host::HostOptions options = {})
    {
        options.sim = true;
        window_ = std::make_unique<host::HostWindow>(options);
        window_->show();
        window_->start();
        return *window_;
    }
    shell::QuvDiagDisplay& display() { return window_->display().display(); }
    QString banner() { return window_->notLiveReason(); }

    Cell cell;
    std::unique_ptr<host::HostWindow> window_;
};

TEST_F(HostWindowTest, TheKeysReachTheHostOperations)
{
    window();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int16_t marked;
        int16_t view;
    };
    // Ten nodes in the compact layout: rows 1 2 3 4 / 8 7 6 5 / 9 10.
    const Case cases[] = {
        {Qt::Key_F6, Qt::NoModifier, 2, control::kViewCircuit},   // next
        {Qt::Key_F5, Qt::NoModifier, 1, control::kViewCircuit},   // previous
        {Qt::Key_F8, Qt::NoModifier, 8, control::kViewCircuit},   // down
        {Qt::Key_F7, Qt::NoModifier, 1, control::kViewCircuit},   // up
        {Qt::Key_F1, Qt::NoModifier, 1, control::kViewState},     // states
        {Qt::Key_F4, Qt::NoModifier, 1, control::kViewCircuit},   // back: CloseView, the host returns to 0
        {Qt::Key_F2, Qt::NoModifier, 1, control::kViewError},     // errors
        {Qt::Key_F4, Qt::NoModifier, 1, control::kViewCircuit},
    };
    for (const auto& c : cases) {
        QTest::keyClick(window_.get(), c.key, c.mods);
        EXPECT_EQ(display().circuit()->iMarkedNode, c.marked) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(display().iViewType(), c.view) << QKeySequence(c.key).toString().toStdString();
    }
    QTest::keyClick(window_.get(), Qt::Key_F9);
    EXPECT_EQ(display().form().QuvDiagNode(1).iSize(), 1) << "large layout";
    QTest::keyClick(window_.get(), Qt::Key_F11);
    EXPECT_EQ(display().form().QuvDiagNode(1).iSize(), 0) << "compact layout";

    // Every host operation has a menu entry with a shortcut.
    QStringList shortcuts;
    for (QAction* a : window_->actions())
        if (!a->shortcut().isEmpty()) shortcuts << a->shortcut().toString();
    for (const char* k : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F11", "Ctrl+S", "Ctrl+E", "Ctrl+Up", "Ctrl+Down",
                          "Ctrl+R", "Ctrl+Shift+R", "Ctrl+A"})
        EXPECT_TRUE(shortcuts.contains(k)) << k;
}

TEST_F(HostWindowTest, TheBannerAndTheTitleSayWhenThePictureIsNotLive)
{
    window();
    const auto notLive = [&] { return window_->windowTitle().contains("NOT LIVE"); };
    EXPECT_TRUE(banner().isEmpty()) << banner().toStdString();
    EXPECT_FALSE(notLive());

    // Stopped: the banner names it, the title carries it, a restart clears both.
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(banner().contains("polling stopped")) << banner().toStdString();
    EXPECT_TRUE(banner().endsWith("Ctrl+R restarts")) << "how to start again: " << banner().toStdString();
    EXPECT_TRUE(notLive());
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(banner().isEmpty()) << "restarted: " << banner().toStdString();
    EXPECT_FALSE(notLive());

    // The simulation file goes away: its polls fail, and after a second of them the picture is
    // not live, naming the file. It is live again with the first good read.
    const fs::path sim = cell.file("c/DOV/util/data.dat");
    const std::string image = [&] {
        std::ifstream in(sim, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    QSignalSpy spy(&window_->display(), &qt::QuvDiagWidget::liveChanged);
    fs::remove(sim);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(banner().contains("simulation file missing")) << banner().toStdString();
    EXPECT_TRUE(banner().contains("data.dat")) << banner().toStdString();
    EXPECT_TRUE(notLive());
    // Halted meanwhile: another reason, still not live.
    display().setbIsRun(false);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(banner().contains("polling halted")) << banner().toStdString();
    display().setbIsRun(true);
    std::ofstream(sim, std::ios::binary) << image;
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(banner().isEmpty()) << banner().toStdString();
    EXPECT_FALSE(notLive());

    // A halted display (a fatal error) says so too, where the details are and how to start again.
    display().setbIsRun(false);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(banner().contains("polling halted")) << banner().toStdString();
    EXPECT_TRUE(banner().endsWith("see the Errors panel below; Ctrl+R restarts")) << banner().toStdString();

    // The change history keeps each change of liveness once, however often the reason changed.
    std::vector<int> live;
    for (const auto& e : window_->changeHistory().events())
        if (e.input == history::kInputLive) live.push_back(e.newValue);
    ASSERT_GE(live.size(), 4u);
    for (std::size_t i = 1; i < live.size(); ++i) EXPECT_NE(live[i], live[i - 1]) << "event " << i;
}

// The change history while the cell plays: the emergency stop of node 4 opens twice; the panel
// lists both drops with the node and input, counts them, the CSV file holds the same events,
// and choosing an event marks its node.
TEST_F(HostWindowTest, TheHistoryKeepsEveryDropInThePanelAndItsFile)
{
    const fs::path csv = cell.file("history.csv");
    host::HostOptions options;
    options.historyFile = QString::fromStdString(csv.string());
    window(options);
    const fs::path sim = cell.file("c/DOV/util/data.dat");
    const std::string ready = [&] {
        std::ifstream in(sim, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::string open = ready;
    open.replace(open.find("3,255,1,247,255,6"), 17, "3,253,1,245,253,6");
    // The node's events kept so far (the circuit's own, such as liveness, left out).
    const auto nodeEvents = [&] {
        std::vector<history::HistoryEvent> r;
        for (const auto& e : window_->changeHistory().events())
            if (e.node != history::kCircuit) r.push_back(e);
        return r;
    };
    const auto play = [&](const std::string& image, std::size_t events) {
        std::ofstream(sim.string() + ".new", std::ios::binary) << image;
        fs::rename(sim.string() + ".new", sim);
        return QTest::qWaitFor([&] { return nodeEvents().size() >= events; }, 5000);
    };
    ASSERT_TRUE(play(open, 1));
    ASSERT_TRUE(play(ready, 2));
    ASSERT_TRUE(play(open, 3));
    ASSERT_TRUE(play(ready, 4));

    const auto events = nodeEvents();
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) {
        EXPECT_EQ(e.node, 4);
        EXPECT_EQ(e.input, 7);
        EXPECT_EQ(e.inputText, "External e-stop") << e.inputText;
    }
    EXPECT_EQ(events[0].newValue, 1);
    EXPECT_EQ(events[0].state, kNodeNotReady);
    EXPECT_EQ(events[1].newValue, 0);

    host::HistoryPanel& panel = window_->historyPanel();
    panel.nodeFilter().setCurrentIndex(panel.nodeFilter().findData(4));
    panel.inputFilter().setCurrentIndex(panel.inputFilter().findData(7));
    EXPECT_EQ(panel.model().rowCount(), 4);
    EXPECT_TRUE(panel.statsText().startsWith("2 drops")) << panel.statsText().toStdString();

    std::ifstream in(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(history::parseCsv(text),
              std::vector<history::HistoryEvent>(window_->changeHistory().events().begin(), window_->changeHistory().events().end()))
        << text;

    // Choosing an event marks its node, as a click on the tile does.
    ASSERT_NE(display().circuit()->iMarkedNode, 4);
    panel.list().setCurrentIndex(panel.model().index(0, 0));
    EXPECT_EQ(display().circuit()->iMarkedNode, 4);

    // A new window reads the file back.
    const std::size_t kept = window_->changeHistory().events().size();
    window_.reset();
    window(options);
    EXPECT_GE(window_->changeHistory().events().size(), kept);
    EXPECT_EQ(nodeEvents(), events);
}

// The first-out in the operator window while the cell plays: the node whose emergency stop
// opened first keeps it while another opens, its history event carries the flag, and Ctrl+A
// (a soft key too) acknowledges it.
TEST_F(HostWindowTest, TheFirstOutStaysUntilCtrlAAcknowledgesIt)
{
    window();
    const fs::path sim = cell.file("c/DOV/util/data.dat");
    const std::string ready = [&] {
        std::ifstream in(sim, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto opened = [&](std::string image, const std::vector<std::string>& nodes) {
        for (const std::string& n : nodes) {
            const std::string line = n + ",255,1,247,255,";
            image.replace(image.find(line), line.size(), n + ",253,1,245,253,");
        }
        std::ofstream(sim.string() + ".new", std::ios::binary) << image;
        fs::rename(sim.string() + ".new", sim);
    };
    qt::QuvDiagWidget& widget = window_->display();
    opened(ready, {"3"});  // node 4
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.firstOut().isEmpty(); }, 5000));
    EXPECT_EQ(widget.firstOut(), QList<int>{4});
    opened(ready, {"3", "1"});  // node 2 as well
    const auto eventsOf = [&](int16_t node) {
        std::vector<bool> flags;
        for (const auto& e : window_->changeHistory().events())
            if (e.node == node) flags.push_back(e.firstOut);
        return flags;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !eventsOf(2).empty(); }, 5000));
    EXPECT_EQ(widget.firstOut(), QList<int>{4});
    EXPECT_EQ(eventsOf(4), std::vector<bool>{true});
    EXPECT_EQ(eventsOf(2), std::vector<bool>{false});

    QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(widget.firstOut().isEmpty());
    bool softKey = false;
    for (QAction* a : window_->findChild<QToolBar*>("softKeys")->actions()) softKey = softKey || a->text().startsWith("Ctrl+A  ");
    EXPECT_TRUE(softKey);
}

TEST_F(HostWindowTest, ErrorsArriveInThePanelWithTheirTime)
{
    // Without its icons every node element reports its missing icon.
    fs::rename(cell.file("c/DOV/Roboter/Icons"), cell.file("c/DOV/Roboter/NoIcons"));
    window();
    const auto* list = window_->findChild<QListWidget*>("errorList");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 10);
    EXPECT_EQ(list->count(), display().cErrColl()->Count());
    // "hh:mm:ss  " and the entry.
    EXPECT_TRUE(list->item(0)->text().contains(QString::fromStdString(display().cErrColl()->Item(1))));
    EXPECT_EQ(list->item(0)->text().indexOf(':'), 2);
    // A restart starts the list again.
    window_->start();
    EXPECT_EQ(list->count(), display().cErrColl()->Count());
}

// The strip that says the picture is not live lies outside the control, and the status line
// stops claiming that polling runs.
TEST_F(HostWindowTest, TheNotLiveStripCoversNothingOfTheDisplay)
{
    window();
    auto* strip = window_->findChild<QLabel*>("notLiveBanner");
    ASSERT_NE(strip, nullptr);
    const auto statusTexts = [&] {
        QStringList t;
        for (QLabel* l : window_->statusBar()->findChildren<QLabel*>()) t << l->text();
        return t.join(" | ");
    };
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(statusTexts().contains("Polling every 200 ms")) << statusTexts().toStdString();

    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->text(), banner());
    const QRect stripRect(strip->mapTo(window_.get(), QPoint(0, 0)), strip->size());
    const QRect displayRect(window_->display().mapTo(window_.get(), QPoint(0, 0)), window_->display().size());
    EXPECT_FALSE(stripRect.intersects(displayRect))
        << "strip " << stripRect.top() << ".." << stripRect.bottom() << ", display " << displayRect.top() << ".." << displayRect.bottom();
    // Nothing lies over the display: the control's captions stay readable.
    EXPECT_TRUE(window_->display().findChildren<QLabel*>().isEmpty());
    EXPECT_FALSE(statusTexts().contains("Polling every")) << statusTexts().toStdString();
}

// Every text of the window in the control's language: German with the German catalogue.
TEST(HostLanguage, TheWholeWindowSpeaksGerman)
{
    resetQuvGlobal();
    Cell cell("de");
    host::HostOptions options;
    options.sim = true;
    host::HostWindow window(options);
    window.show();
    window.start();

    QStringList menus;
    for (QAction* m : window.menuBar()->actions()) menus << m->text();
    EXPECT_EQ(menus, (QStringList{"&Ansicht", "&Knoten", "K&onfiguration", "&Steuerung", "&Hilfe"}));

    QStringList entries;
    for (QAction* m : window.menuBar()->actions())
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator()) entries << a->text();
    for (const char* t : {"Zustände", "Fehler", "Konfiguration", "Zurück", "Vorheriger", "Nächster", "Darüber", "Darunter", "Groß",
                          "Kompakt", "Eintrag davor", "Eintrag danach", "Eintrag bearbeiten", "Speichern", "Anzeige neu starten",
                          "Anzeige anhalten", "Beenden", "Tasten und Gesten", "Über QuvDiag"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(t))) << t << " not in " << entries.join(", ").toStdString();

    QStringList keys;
    auto* bar = window.findChild<QToolBar*>("softKeys");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), "Softkeys");
    for (QAction* a : bar->actions()) keys << a->text();
    EXPECT_TRUE(keys.contains(QString::fromUtf8("F1  Zustände"))) << keys.join(", ").toStdString();
    EXPECT_TRUE(keys.contains("Strg+S  Speichern")) << keys.join(", ").toStdString();
    EXPECT_TRUE(window.helpText().contains("Strg+Umschalt+R")) << "the names of keys in German too";

    auto* panels = window.findChild<QTabWidget*>("lowerPanels");
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->tabText(0), "Fehlermeldungen");
    EXPECT_EQ(panels->tabText(1), QString::fromUtf8("Änderungsverlauf"));
    QStringList status;
    for (QLabel* l : window.statusBar()->findChildren<QLabel*>()) status << l->text();
    EXPECT_TRUE(status.contains("Simulationsdatei")) << status.join(" | ").toStdString();
    EXPECT_TRUE(status.contains("Abfrage alle 200 ms")) << status.join(" | ").toStdString();
    EXPECT_TRUE(window.windowTitle().contains("Diagnose des Sicherheitskreises")) << window.windowTitle().toStdString();

    const QString help = window.helpText();
    EXPECT_TRUE(help.contains("Pfeiltasten")) << help.toStdString();
    EXPECT_TRUE(help.contains("Doppelklick auf einen Knoten")) << help.toStdString();
    // Not one key shows through where a text belongs.
    for (const QStringList* list : {&menus, &entries, &keys, &status})
        for (const QString& t : *list) EXPECT_FALSE(t.contains("Quv") && !t.contains("QuvDiag")) << t.toStdString();

    // The strip, the status line and the title while not live; the marker stays in the title.
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.notLiveReason().startsWith("NICHT AKTUELL")) << window.notLiveReason().toStdString();
    EXPECT_TRUE(window.notLiveReason().contains("Abfrage angehalten")) << window.notLiveReason().toStdString();
    EXPECT_TRUE(window.windowTitle().contains("NOT LIVE")) << window.windowTitle().toStdString();
    EXPECT_TRUE(window.windowTitle().contains("NICHT AKTUELL")) << window.windowTitle().toStdString();
    status.clear();
    for (QLabel* l : window.statusBar()->findChildren<QLabel*>()) status << l->text();
    EXPECT_TRUE(status.contains("Nicht aktuell: siehe roten Streifen")) << status.join(" | ").toStdString();

    // The Help and the About box, buttons included.
    for (const QString& entry : {QString::fromUtf8("Tasten und Gesten"), QString::fromUtf8("Über QuvDiag")}) {
        const DialogSeen seen = openDialog(menuEntry(window, entry));
        EXPECT_EQ(seen.buttons, QStringList{QString::fromUtf8("Schließen")}) << entry.toStdString();
        EXPECT_TRUE(seen.text.contains("Pfeiltasten") || seen.text.contains("Diagnosehilfe")) << seen.text.toStdString();
    }

    resetQuvGlobal();
}

// Menus show each entry's key beside it, and the Help lists every key and gesture.
TEST_F(HostWindowTest, MenusShowTheirShortcutsAndTheHelpListsEveryKey)
{
    window();
    const QString help = window_->helpText();
    int withShortcut = 0;
    for (QAction* m : window_->menuBar()->actions()) {
        for (QAction* a : m->menu()->actions()) {
            if (a->isSeparator()) continue;
            // A tab in the text would stand where the menu draws the key, hiding it.
            EXPECT_FALSE(a->text().contains('\t')) << a->text().toStdString();
            if (a->shortcut().isEmpty()) continue;
            ++withShortcut;
            EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << a->text().toStdString();
            EXPECT_TRUE(help.contains(a->shortcut().toString(QKeySequence::NativeText))) << a->shortcut().toString().toStdString();
        }
    }
    EXPECT_GE(withShortcut, 18);
    for (const char* t : {"Arrow keys", "Click on a node", "Double click on a node", "Mouse wheel", "Enter / Escape", "Version "})
        EXPECT_TRUE(help.contains(t)) << t;
}

class HostInputTest : public HostWindowTest {
protected:
    void SetUp() override
    {
        window();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QApplication::processEvents();
    }
    qt::QuvDiagWidget& widget() { return window_->display(); }
    QPoint centreOf(int16_t node) { return widget().elementRect(display().form().QuvDiagNode(node)).center(); }
    std::string caption(form::Label& l) { return l.Caption(); }
};

// A click on a tile marks that node as the arrow keys do: the same mark, the same captions.
TEST_F(HostInputTest, AClickOnATileMarksItAsTheKeysDo)
{
    control::DisplayForm& f = display().form();
    // Ten nodes in the compact layout: rows 1 2 3 4 / 8 7 6 5 / 9 10. The keys go to 7 first.
    QTest::keyClick(&widget(), Qt::Key_Down);
    QTest::keyClick(&widget(), Qt::Key_Right);
    ASSERT_EQ(display().circuit()->iMarkedNode, 7);
    const std::string robotByKeys = f.lblRobot.Caption();
    const std::string numberByKeys = f.LblNodeNr.Caption();
    QTest::keyClick(&widget(), Qt::Key_Up);
    ASSERT_NE(display().circuit()->iMarkedNode, 7);

    QTest::mouseClick(&widget(), Qt::LeftButton, Qt::NoModifier, centreOf(7));
    EXPECT_EQ(display().circuit()->iMarkedNode, 7);
    EXPECT_TRUE(f.QuvDiagNode(7).bMarked());
    for (int16_t n = 1; n <= 10; ++n) {
        if (n != 7) {
            EXPECT_FALSE(f.QuvDiagNode(n).bMarked()) << n;
        }
    }
    EXPECT_EQ(f.lblRobot.Caption(), robotByKeys);
    EXPECT_EQ(f.LblNodeNr.Caption(), numberByKeys);
    EXPECT_EQ(display().iViewType(), control::kViewCircuit) << "a single click opens nothing";

    // A click on a tile's label is a click on the tile.
    const QRect label = widget().elementRect(f.QuvDiagNode(9).Label1);
    if (!label.isEmpty()) {
        QTest::mouseClick(&widget(), Qt::LeftButton, Qt::NoModifier, label.center());
        EXPECT_EQ(display().circuit()->iMarkedNode, 9);
    }
    // The arrow keys go on from the clicked node.
    QTest::mouseClick(&widget(), Qt::LeftButton, Qt::NoModifier, centreOf(8));
    QTest::keyClick(&widget(), Qt::Key_Right);
    EXPECT_EQ(display().circuit()->iMarkedNode, 7);
}

TEST_F(HostInputTest, ADoubleClickOnATileOpensItsStateView)
{
    QSignalSpy stateView(&widget(), &qt::QuvDiagWidget::StateView);
    QTest::mouseDClick(&widget(), Qt::LeftButton, Qt::NoModifier, centreOf(3));
    EXPECT_EQ(display().circuit()->iMarkedNode, 3);
    EXPECT_EQ(display().iViewType(), control::kViewState);
    EXPECT_EQ(stateView.count(), 1);
    // Clicks in the state view mark nothing.
    QTest::keyClick(window_.get(), Qt::Key_F4);
    ASSERT_EQ(display().iViewType(), control::kViewCircuit);
    QTest::keyClick(window_.get(), Qt::Key_F1);
    QTest::mouseClick(&widget(), Qt::LeftButton, Qt::NoModifier, centreOf(5));
    EXPECT_EQ(display().circuit()->iMarkedNode, 3);
}

// After Enter or Escape ends an edit of the configuration tree, the tree has the keyboard
// again: the arrow keys move its selection at once.
TEST_F(HostInputTest, TheTreeKeepsTheKeyboardAfterAnEdit)
{
    control::DisplayForm& f = display().form();
    QTest::keyClick(window_.get(), Qt::Key_F3);
    ASSERT_EQ(display().iViewType(), control::kViewConfig);
    form::Tree& t = f.trvConfQuv;
    for (Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(end == Qt::Key_Return ? "Enter" : "Escape");
        ASSERT_NE(selectFirstLeaf(t, f), 0);
        widget().setFocus();
        QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier);
        QApplication::processEvents();
        auto* editor = widget().findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " active " << (QApplication::activeWindow() ? "yes" : "no") << " editing " << t.editing() << " visible " << editor->isVisible();
        QTest::keyClick(editor, end);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(t.editing(), 0);
        EXPECT_TRUE(widget().hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_EQ(f.focused(), &t) << (f.focused() ? f.focused()->name() : std::string("none"));
        const int32_t before = t.SelectedItem();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_NE(t.SelectedItem(), before) << "the arrow key moved the selection";
    }
}

// Any window size: the control scales to fit, keeping its aspect, and shows all of it.
TEST_F(HostWindowTest, TheDisplayScalesToTheWindowAndShowsAllOfIt)
{
    window();
    auto* area = window_->findChild<QScrollArea*>("displayArea");
    ASSERT_NE(area, nullptr);
    qt::QuvDiagWidget& w = window_->display();
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        QApplication::processEvents();
        const QRect room = area->viewport()->rect();
        const QRect shown(w.mapTo(area->viewport(), QPoint(0, 0)), w.size());
        EXPECT_TRUE(room.contains(shown)) << "shown " << shown.width() << "x" << shown.height() << " in " << room.width() << "x"
                                          << room.height();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        // 7800 x 5850 twips: 4 to 3, to the pixel.
        EXPECT_NEAR(w.width() * 3.0 / 4.0, w.height(), 1.0);
        // One side fills the room.
        EXPECT_TRUE(room.width() - shown.width() < 8 || room.height() - shown.height() < 8);
        return w.zoom();
    };
    window_->resize(640, 480);
    const double small = check("640 x 480");
    EXPECT_LT(small, 1.0);
    // The legend, the bottom of the control, is inside the picture.
    EXPECT_TRUE(w.rect().contains(w.elementRect(display().form().lblGraphDesc(1))));

    // Larger: the display grows with the window, and so does the error panel, each by its share.
    auto* split = window_->findChild<QSplitter*>("displaySplit");
    ASSERT_NE(split, nullptr);
    const QList<int> before = split->sizes();
    window_->resize(1000, 760);
    const double large = check("1000 x 760");
    EXPECT_GT(large, small);
    const QList<int> after = split->sizes();
    EXPECT_GT(after[0] - before[0], 2 * (after[1] - before[1])) << "the display takes most of the new height";
}

// A fixed zoom stays fixed, and scrolls when the window is too small for it.
TEST_F(HostWindowTest, AFixedZoomScrolls)
{
    host::HostOptions o;
    o.zoom = 2;
    window(o);
    window_->resize(640, 480);
    QApplication::processEvents();
    EXPECT_EQ(window_->display().zoom(), 2.0);
    auto* area = window_->findChild<QScrollArea*>("displayArea");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
}

TEST_F(HostWindowTest, TheWindowNeverStartsLargerThanTheScreen)
{
    host::HostOptions o;
    o.size = QSize(5000, 4000);
    window(o);
    const QRect room = window_->screen()->availableGeometry();
    EXPECT_LE(window_->width(), room.width());
    EXPECT_LE(window_->height(), room.height());
    // At a zoom that cannot fit, too.
    o = {};
    o.zoom = 4;
    window(o);
    EXPECT_LE(window_->width(), room.width());
    EXPECT_LE(window_->height(), room.height());
}

// The size of the window and the split are kept for the next start.
TEST_F(HostWindowTest, TheLayoutIsRestoredOnTheNextStart)
{
    window();
    window_->resize(700, 560);
    auto* split = window_->findChild<QSplitter*>("displaySplit");
    ASSERT_NE(split, nullptr);
    QApplication::processEvents();
    const int total = split->sizes()[0] + split->sizes()[1];
    split->setSizes({total - 200, 200});
    const QList<int> sizes = split->sizes();
    window_->close();

    window();
    QApplication::processEvents();
    EXPECT_EQ(window_->size(), QSize(700, 560));
    EXPECT_EQ(window_->findChild<QSplitter*>("displaySplit")->sizes(), sizes);

    // A snapshot's window neither reads nor writes it.
    window_->close();
    host::HostOptions o;
    o.remember = false;
    window(o);
    EXPECT_NE(window_->size(), QSize(700, 560));
}

// A start that fails while the driver reports an error protocol: the control chooses the error
// view (CloseView 10000 + the code) and the host opens it once the start has returned.
TEST(HostStart, AFailedStartWithAnErrorProtocolOpensTheErrorView)
{
    resetQuvGlobal();
    Cell cell;
    // The emulated interface answers at no base address, but delivers an image whose protocol
    // names error 5 when asked anyway.
    std::string image = "\"Failed start\"\r\nNodes=2\r\n0,0,0,0\r\n0,255,1,247,255,15\r\n1,255,1,247,255,10\r\n5,1,0,0,0,0\r\n";
    cell.root.write("image.dat", image);
    cell.root.write("scenario.ini", "[Scenario]\nBaseAddresses=none\nNodeCounts=2\nImage=image.dat\nWhenStopped=answer\n");
    std::ofstream(cell.conf(), std::ios::app) << "Driver=" << QUVFUNC_EMU_PATH
                                           // Not about deadlines: a loaded machine may take its time.
                                           << "\nDriverDeadline=1000\n[Emulator]\nScenario=scenario.ini\n";
    ScopedEnv env("QUVDIAG_CONFIG", cell.conf().string());
    auto settings = platform::loadPlatformSettings(cell.conf());
    platform::install(std::make_unique<platform::Platform>(settings));

    host::HostWindow window{host::HostOptions{}};
    window.show();
    window.start();
    shell::QuvDiagDisplay& display = window.display().display();
    EXPECT_EQ(display.circuit()->iInitOk, QuvCircuit::kInitNoDriver);
    EXPECT_EQ(display.iViewType(), control::kViewError) << "the control chose the error view";
    // The host opens it on the next turn of the event loop.
    QApplication::processEvents();
    EXPECT_EQ(display.form().Picture2.Top(), 0) << "the detail panel is shown";
    EXPECT_EQ(display.form().grdGlobal.TextMatrix(1, 0).empty(), false) << "the protocol's rows are listed";
    EXPECT_FALSE(window.notLiveReason().isEmpty()) << "a failed start is not live";
    resetQuvGlobal();
}

// The program itself: --snapshot writes the window as a PNG, larger at a larger zoom, and the
// window never larger than the screen, at any scale factor.
TEST(HostProgram, SnapshotWritesAPngOfTheWindow)
{
    Cell cell;
    const fs::path script = cell.root.write("ops.txt", "tick 2\nSetNext\nShowState\n");
    // A virtual screen of 1280 x 1024 pixels.
    const fs::path screen = cell.root.write(
        "screen.json", R"({"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    const auto run = [&](const std::string& env, const std::string& args, const fs::path& png) {
        const std::string command = env + " QT_QPA_PLATFORM='offscreen:configfile=" + screen.string() + "' '" + QUVDIAG_HOST_PATH +
                                    "' --config '" + cell.conf().string() + "' --sim " + args + " --script '" + script.string() +
                                    "' --snapshot '" + png.string() + "' > /dev/null 2>&1";
        return std::system(command.c_str());
    };
    // Width and height from the PNG header.
    const auto size = [](const fs::path& png) {
        std::ifstream in(png, std::ios::binary);
        unsigned char b[24] = {};
        in.read(reinterpret_cast<char*>(b), sizeof b);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 1), 3), "PNG");
        const auto be = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
        return std::pair<int, int>{be(16), be(20)};
    };
    const fs::path one = cell.root.path() / "one.png";
    const fs::path two = cell.root.path() / "two.png";
    ASSERT_EQ(run("", "--zoom 1", one), 0);
    ASSERT_EQ(run("", "--zoom 2", two), 0);
    const auto [w1, h1] = size(one);
    const auto [w2, h2] = size(two);
    // The display alone is 520 x 390 pixels at zoom 1 (7800 x 5850 twips).
    EXPECT_GE(w1, 520);
    EXPECT_GE(h1, 390);
    EXPECT_GE(w2, 1040);
    EXPECT_GE(h2, 780);
    EXPECT_LE(w2, 1280);
    EXPECT_LE(h2, 1024);

    // Twice the scale: the window is at most the screen, in the screen's pixels.
    const fs::path scaled = cell.root.path() / "scaled.png";
    ASSERT_EQ(run("QT_SCALE_FACTOR=2", "", scaled), 0);
    const auto [ws, hs] = size(scaled);
    EXPECT_LE(ws, 1280);
    EXPECT_LE(hs, 1024);
    EXPECT_GE(ws, 640) << "the window uses the screen";
}

}  // namespace
}  // namespace quv::test
