// Every window and dialog of the operator program fits the screen's available area, in both
// languages, whatever the screen (ctest runs this suite on the default screen, on 640 x 480 and
// on 1280 x 1024 at scale factor 2), with its buttons on the screen; and every text of the
// window that does not fit ends in "…" and is whole in its tooltip.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QListWidget>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include "diagnosis/quvglobal.h"
#include "elidedlabel.h"
#include "errorpanel.h"
#include "hostcell.h"
#include "hostui.h"
#include "hostwindow.h"
#include "qt/quvdiagwidget.h"

namespace quv::test {
namespace {

class HostFit : public ::testing::TestWithParam<const char*> {
protected:
    HostFit() : cell(GetParam()) { resetQuvGlobal(); }
    ~HostFit() override { resetQuvGlobal(); }
    void SetUp() override
    {
        window = startedWindow();
        QApplication::processEvents();
    }
    QRect room() const { return window->screen()->availableGeometry(); }
    bool german() const { return std::string(GetParam()) == "de"; }

    Cell cell;
    std::unique_ptr<host::HostWindow> window;
};

TEST_P(HostFit, TheMainWindowFitsTheScreenAndMayShrinkToIt)
{
    EXPECT_TRUE(room().contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << room().width() << "x" << room().height();
    const QSize least = window->minimumSizeHint();
    EXPECT_LE(least.width(), room().width());
    EXPECT_LE(least.height(), room().height());
}

TEST_P(HostFit, HelpAndAboutFitTheScreenWithTheirCloseButton)
{
    const QString entries[] = {german() ? QString::fromUtf8("Tasten und Gesten") : QString("Keys and gestures"),
                               german() ? QString::fromUtf8("Über QuvDiag") : QString("About QuvDiag")};
    for (const QString& entry : entries) {
        const DialogSeen seen = openDialog(menuEntry(*window, entry));
        ASSERT_TRUE(seen.opened) << entry.toStdString();
        EXPECT_TRUE(room().contains(seen.frame)) << entry.toStdString() << ": " << seen.frame.x() << "," << seen.frame.y() << " "
                                                 << seen.frame.width() << "x" << seen.frame.height() << " on " << room().width() << "x"
                                                 << room().height();
        EXPECT_TRUE(room().contains(seen.buttonsFrame)) << entry.toStdString() << ": the Close button is off the screen";
        EXPECT_FALSE(seen.scrollsSideways) << entry.toStdString() << ": the text is set wider than the dialog";
        // Wide enough to be read: not a column of broken words.
        EXPECT_GE(seen.frame.width(), std::min(room().width() * 6 / 10, 320)) << entry.toStdString();
        EXPECT_FALSE(seen.text.isEmpty());
    }
}

// What is shown of a label is all of it, or its beginning and end with "…" between them (the
// end may be empty), with the whole in the tooltip.
void expectWholeOrElided(const host::ElidedLabel& l)
{
    const QFontMetrics fm(l.font());
    if (fm.horizontalAdvance(l.fullText()) <= l.contentsRect().width()) {
        EXPECT_EQ(l.text(), l.fullText()) << l.objectName().toStdString();
        EXPECT_TRUE(l.toolTip().isEmpty()) << l.objectName().toStdString();
        return;
    }
    const qsizetype mark = l.text().indexOf(QString::fromUtf8("…"));
    ASSERT_GE(mark, 0) << l.objectName().toStdString() << ": cut without a mark: " << l.text().toStdString();
    EXPECT_TRUE(l.fullText().startsWith(l.text().left(mark))) << l.objectName().toStdString();
    EXPECT_TRUE(l.fullText().endsWith(l.text().mid(mark + 1))) << l.objectName().toStdString();
    EXPECT_LE(fm.horizontalAdvance(l.text()), l.contentsRect().width()) << l.objectName().toStdString();
    EXPECT_EQ(l.toolTip(), l.fullText()) << l.objectName().toStdString();
}

TEST_P(HostFit, StatusTextsThatDoNotFitAreElidedAndWholeInTheirTooltip)
{
    // A save names the configuration file, a long path: more than the status line has room for
    // beside the rest in a narrow window.
    window->resize(std::min(room().width(), 640), window->height());
    QTest::keyClick(window.get(), Qt::Key_F3);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_F4);
    QApplication::processEvents();
    const auto labels = window->statusBar()->findChildren<host::ElidedLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    bool someElided = false;
    for (const host::ElidedLabel* l : labels) {
        expectWholeOrElided(*l);
        someElided = someElided || l->text() != l->fullText();
    }
    ASSERT_TRUE(someElided) << "nothing here is too long: the rule above was not tried";
    // Wider, the same rule; nothing is cut without a mark either way.
    window->resize(room().width(), window->height());
    QApplication::processEvents();
    for (const host::ElidedLabel* l : labels) expectWholeOrElided(*l);
}

TEST_P(HostFit, AnErrorLineThatDoesNotFitIsElidedAndWholeInItsTooltip)
{
    auto* panel = window->findChild<host::ErrorPanel*>();
    ASSERT_NE(panel, nullptr);
    const QString line = QString("A report long enough to be wider than any error list at any screen of this test: ").repeated(3);
    panel->addLine(line);
    auto* list = window->findChild<QListWidget*>("errorList");
    window->findChild<QTabWidget*>("lowerPanels")->setCurrentWidget(panel);
    QApplication::processEvents();
    ASSERT_GT(list->count(), 0);
    QListWidgetItem* item = list->item(list->count() - 1);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "the list scrolls sideways instead of eliding";
    const QRect at = list->visualItemRect(item).intersected(list->viewport()->rect());
    ASSERT_LT(list->viewport()->width(), list->fontMetrics().horizontalAdvance(item->text()));
    QHelpEvent tip(QEvent::ToolTip, at.center(), list->viewport()->mapToGlobal(at.center()));
    QApplication::sendEvent(list->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), item->text());
    QToolTip::hideText();
    // A line that fits has no tooltip.
    const QRect first = list->visualItemRect(list->item(0)).intersected(list->viewport()->rect());
    if (list->fontMetrics().horizontalAdvance(list->item(0)->text()) < first.width() - 8) {
        QHelpEvent none(QEvent::ToolTip, first.center(), list->viewport()->mapToGlobal(first.center()));
        QApplication::sendEvent(list->viewport(), &none);
        EXPECT_TRUE(QToolTip::text().isEmpty()) << QToolTip::text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, HostFit, ::testing::Values("en", "de"));

}  // namespace
}  // namespace quv::test
