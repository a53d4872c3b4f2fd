// The keys an operator expects of the window: Enter on the marked tile opens its state view,
// Escape leaves a detail view as F4 does (but not an edit), the layouts are off while a detail
// view is open, F12 gives the split back, every menu accelerator is unique in both languages,
// and Ctrl+S says in the status line what it did.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QImage>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <set>

#include "control/displayform.h"
#include "control/viewtype.h"
#include "diagnosis/quvglobal.h"
#include "form/tree.h"
#include "hostcell.h"
#include "hostui.h"
#include "hostwindow.h"
#include "qt/quvdiagwidget.h"
#include "shell/quvdiagdisplay.h"
#include "statusline.h"

namespace quv::test {
namespace {

namespace fs = std::filesystem;

class HostKeys : public ::testing::Test {
protected:
    explicit HostKeys(const std::string& language = "en") : cell(language) { resetQuvGlobal(); }
    ~HostKeys() override { resetQuvGlobal(); }
    void SetUp() override
    {
        window = startedWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        widget().setFocus();
        QApplication::processEvents();
    }
    qt::QuvDiagWidget& widget() { return window->display(); }
    shell::QuvDiagDisplay& display() { return widget().display(); }
    int16_t view() { return display().iViewType(); }
    QAction* action(const QString& text) { return menuEntry(*window, text); }
    // The soft key of a menu entry.
    QAction* softKey(const QString& startsWith)
    {
        for (QAction* a : window->findChild<QToolBar*>("softKeys")->actions())
            if (a->text().startsWith(startsWith)) return a;
        return nullptr;
    }

    Cell cell;
    std::unique_ptr<host::HostWindow> window;
};

TEST_F(HostKeys, EnterOnTheMarkedTileOpensItsStateView)
{
    QSignalSpy opened(&widget(), &qt::QuvDiagWidget::StateView);
    QTest::keyClick(window.get(), Qt::Key_F6);
    ASSERT_EQ(display().circuit()->iMarkedNode, 2);
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&widget(), enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(view(), control::kViewState);
        EXPECT_EQ(display().circuit()->iMarkedNode, 2) << "the marked tile's view";
        // In the state view Enter is the view's own: it opens nothing again.
        QTest::keyClick(&widget(), enter);
        EXPECT_EQ(opened.count(), enter == Qt::Key_Return ? 1 : 2);
        QTest::keyClick(window.get(), Qt::Key_F4);
        ASSERT_EQ(view(), control::kViewCircuit);
    }
    // With a modifier it is another key.
    QTest::keyClick(&widget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(view(), control::kViewCircuit);
}

TEST_F(HostKeys, EscapeLeavesEveryDetailViewAsF4Does)
{
    QSignalSpy closed(&widget(), QOverload<qint16&>::of(&qt::QuvDiagWidget::CloseView));
    struct Case {
        Qt::Key open;
        int16_t view;
    };
    for (const Case c : {Case{Qt::Key_F1, control::kViewState}, Case{Qt::Key_F2, control::kViewError}, Case{Qt::Key_F3, control::kViewConfig}}) {
        QTest::keyClick(window.get(), c.open);
        ASSERT_EQ(view(), c.view);
        const qsizetype before = closed.count();
        QTest::keyClick(&widget(), Qt::Key_Escape);
        EXPECT_EQ(view(), control::kViewCircuit) << "view " << c.view;
        EXPECT_EQ(closed.count(), before + 1) << "view " << c.view << ": closed as F4 closes it";
    }
    // In the circuit view there is nothing to leave.
    const qsizetype before = closed.count();
    QTest::keyClick(&widget(), Qt::Key_Escape);
    EXPECT_EQ(closed.count(), before);
    EXPECT_EQ(view(), control::kViewCircuit);
}

// Escape while a value is being edited drops the edit, and only the edit.
TEST_F(HostKeys, EscapeInAnEditEndsTheEditNotTheView)
{
    QTest::keyClick(window.get(), Qt::Key_F3);
    form::Tree& t = display().form().trvConfQuv;
    ASSERT_NE(selectFirstLeaf(t, display().form()), 0);
    QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    auto* editor = widget().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(t.editing(), 0);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(t.editing(), 0);
    EXPECT_EQ(view(), control::kViewConfig);
    // The next Escape leaves the view.
    QTest::keyClick(&widget(), Qt::Key_Escape);
    EXPECT_EQ(view(), control::kViewCircuit);
}

// The layouts rebuild the circuit view: while a detail view covers it, F9 and F11 are off and
// shown so, in the menu and on the soft keys; back in the circuit view they work again.
TEST_F(HostKeys, TheLayoutKeysAreOffWhileADetailViewIsOpen)
{
    QAction* large = action("Large");
    QAction* compact = action("Compact");
    ASSERT_TRUE(large && compact);
    const auto size = [&] { return display().form().QuvDiagNode(1).iSize(); };
    const int16_t compactSize = size();
    for (const Qt::Key open : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3}) {
        QTest::keyClick(window.get(), open);
        EXPECT_FALSE(large->isEnabled());
        EXPECT_FALSE(compact->isEnabled());
        EXPECT_FALSE(softKey("F9")->isEnabled());
        EXPECT_FALSE(softKey("F11")->isEnabled());
        QTest::keyClick(window.get(), Qt::Key_F9);
        EXPECT_EQ(size(), compactSize) << "F9 in a detail view";
        EXPECT_NE(view(), control::kViewCircuit);
        QTest::keyClick(window.get(), Qt::Key_F4);
        EXPECT_TRUE(large->isEnabled());
        EXPECT_TRUE(softKey("F9")->isEnabled());
    }
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_NE(size(), compactSize) << "F9 in the circuit view";
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_EQ(size(), compactSize);
}

// F12 shows the history with room to read it, and F12 again gives the display its room back.
TEST_F(HostKeys, F12TwiceLeavesTheSplitAsItWas)
{
    auto* split = window->findChild<QSplitter*>("displaySplit");
    ASSERT_NE(split, nullptr);
    window->resize(800, 600);
    QApplication::processEvents();
    const QList<int> before = split->sizes();
    QTest::keyClick(window.get(), Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_GT(split->sizes()[1], before[1]) << "the history got more room";
    QTest::keyClick(window.get(), Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_EQ(split->sizes(), before);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window.get(), Qt::Key_F12);
        QTest::keyClick(window.get(), Qt::Key_F12);
    }
    EXPECT_EQ(split->sizes(), before) << "after three more rounds";

    // A split the operator dragged meanwhile is theirs.
    QTest::keyClick(window.get(), Qt::Key_F12);
    const QList<int> shown = split->sizes();
    QSplitterHandle* handle = split->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(0, 60);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QApplication::sendEvent(handle, &move);
    QApplication::sendEvent(handle, &release);
    const QList<int> dragged = split->sizes();
    ASSERT_NE(dragged, shown) << "the drag moved nothing";
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(split->sizes(), dragged);
}

TEST_F(HostKeys, CtrlSSaysWhereItSavedOrWhyNot)
{
    const auto saved = [&] { return window->findChild<host::StatusLine*>()->saved(); };
    const fs::path ini = cell.file("c/DOV/Roboter/Init/QUVDIAG.INI");
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_TRUE(saved().isEmpty());
    // The configuration was never opened: there is nothing to save, and nothing is claimed.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved().contains("Nothing to save")) << saved().toStdString();
    QTest::keyClick(window.get(), Qt::Key_F3);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved().contains("Configuration saved to " + QString::fromStdString(ini.string()))) << saved().toStdString();

    // A file that cannot be written: the report's text says why.
    fs::permissions(ini, fs::perms(0444));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    fs::permissions(ini, fs::perms(0644));
    EXPECT_TRUE(saved().contains("Configuration could not be saved completely to " + QString::fromStdString(ini.string()) +
                                 ": the file is read-only."))
        << saved().toStdString();
    // The error list's newest row says the same.
    EXPECT_TRUE(QString::fromStdString(display().cErrColl()->Item(display().cErrColl()->Count()))
                    .contains(saved().mid(saved().indexOf("Configuration"))))
        << saved().toStdString();

    // A new start clears it.
    window->start();
    EXPECT_TRUE(saved().isEmpty());
}

// Wherever the keys go, it shows: a ring round the display while it has the keyboard, in every
// view; none while another part of the window has it.
TEST_F(HostKeys, TheFocusRingShowsWhenTheDisplayHasTheKeyboard)
{
    auto* area = window->findChild<QWidget*>("displayArea");
    ASSERT_NE(area, nullptr);
    const QColor highlight = area->palette().color(QPalette::Highlight);
    const auto ringShown = [&] {
        QApplication::processEvents();
        const QImage picture = area->grab().toImage();
        const int dpr = static_cast<int>(picture.devicePixelRatio());
        // The left edge, halfway down, and the top edge, halfway across.
        return picture.pixelColor(0, picture.height() / 2) == highlight && picture.pixelColor(picture.width() / 2, dpr) == highlight;
    };
    for (const Qt::Key view : {Qt::Key_F4, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3}) {
        QTest::keyClick(window.get(), view);
        widget().setFocus();
        EXPECT_TRUE(ringShown()) << QKeySequence(view).toString().toStdString();
    }
    window->findChild<QWidget*>("errorList")->setFocus();
    EXPECT_FALSE(ringShown()) << "the error list has the keyboard";
    widget().setFocus();
    EXPECT_TRUE(ringShown());
}

class HostKeysGerman : public HostKeys {
protected:
    HostKeysGerman() : HostKeys("de") {}
};

// Alt and a letter open one menu, and in an open menu a letter chooses one entry: no letter
// is taken twice, in either language.
void expectUniqueAccelerators(QMainWindow& window)
{
    const auto mnemonicOf = [](const QString& text) {
        const qsizetype at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    std::set<QChar> bar;
    for (QAction* m : window.menuBar()->actions()) {
        const QChar k = mnemonicOf(m->text());
        EXPECT_FALSE(k.isNull()) << m->text().toStdString() << " has no accelerator";
        EXPECT_TRUE(bar.insert(k).second) << m->text().toStdString() << ": Alt+" << QString(k).toStdString() << " twice";
        std::set<QChar> entries;
        for (QAction* a : m->menu()->actions()) {
            const QChar e = mnemonicOf(a->text());
            if (!e.isNull()) {
                EXPECT_TRUE(entries.insert(e).second) << a->text().toStdString();
            }
        }
    }
}

TEST_F(HostKeys, MenuAcceleratorsAreUnique) { expectUniqueAccelerators(*window); }
TEST_F(HostKeysGerman, MenuAcceleratorsAreUnique) { expectUniqueAccelerators(*window); }

}  // namespace
}  // namespace quv::test
