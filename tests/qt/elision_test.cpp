// Texts wider than their grid cell, label or tree entry: drawn elided, offered whole in the
// widget's tooltip over that element; a tree with an entry wider than itself scrolls sideways.
#include <QHelpEvent>
#include <QToolTip>

#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

class ElisionTest : public CircuitTest {
protected:
    // The tooltip for the mouse resting at p, as the widget answers it.
    QString toolTipAt(const QPoint& p)
    {
        settle();
        return widget.toolTipAt(p);
    }

    // The centre of cell (r, c) of a grid on screen.
    QPoint cellCentre(const form::Grid& g, int32_t r, int32_t c) const
    {
        const QRect box = widget.elementRect(g);
        const double s = widget.zoom() / 15.0;
        double y = 0, x = 0;
        for (int32_t i = 0; i < r; ++i) y += g.RowHeight(i);
        for (int32_t i = 0; i < c; ++i) x += g.ColWidth(i);
        return box.topLeft() + QPoint(1 + static_cast<int>((x + g.ColWidth(c) / 2) * s), 1 + static_cast<int>((y + g.RowHeight(r) / 2) * s));
    }
};

TEST_F(ElisionTest, AGridCellTooNarrowOffersItsWholeTextAsTooltip)
{
    start(4);
    widget.ShowState();
    settle();
    form::Grid& g = form.grdGlobal;
    ASSERT_TRUE(g.isShown());
    ASSERT_GT(g.Rows(), 3);
    const std::string longText = "Acknowledge input pending since the last start";
    g.setTextMatrix(2, 1, longText);
    g.setTextMatrix(3, 1, "On");
    grab();
    EXPECT_EQ(toolTipAt(cellCentre(g, 2, 1)).toStdString(), longText);
    EXPECT_EQ(toolTipAt(cellCentre(g, 3, 1)), QString()) << "a text that fits has no tooltip";
    // The mouse resting there shows it.
    const QPoint p = cellCentre(g, 2, 1);
    QHelpEvent help(QEvent::ToolTip, p, widget.mapToGlobal(p));
    QApplication::sendEvent(&widget, &help);
    settle();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), longText);
    QToolTip::hideText();
    // The tooltip follows the model's text.
    g.setTextMatrix(2, 1, "Off");
    grab();
    EXPECT_EQ(toolTipAt(cellCentre(g, 2, 1)), QString());
}

TEST_F(ElisionTest, ALabelTooSmallForItsCaptionOffersItWhole)
{
    start(4);
    elements::QuvDiagNode& n = node(1);
    ASSERT_TRUE(n.Label2.isShown());
    const std::string longText = "Freigabe der Antriebe und Schutztuerverriegelung der Zelle";
    n.setSLABEL2(longText);
    grab();
    const QPoint label2 = widget.elementRect(n.Label2).center();
    EXPECT_EQ(toolTipAt(label2).toStdString(), longText);
    n.setSLABEL2("Drives");
    grab();
    EXPECT_EQ(toolTipAt(label2), QString());
}

TEST_F(ElisionTest, ATreeEntryWiderThanTheTreeScrollsSidewaysAndOffersItsText)
{
    start(4);
    widget.ShowConf();
    settle();
    form::Tree& t = form.trvConfQuv;
    ASSERT_TRUE(t.isShown());
    const std::vector<int32_t> rows = t.shownEntries();
    ASSERT_GE(rows.size(), 2u);
    ASSERT_LT(rows.size(), 8u) << "the foot of the tree stays free of entries";
    const int32_t last = rows.back();
    const QRect tree = widget.elementRect(t);
    // A point on the foot of the tree, where a horizontal bar lies when there is one.
    const QPoint foot(tree.left() + tree.width() / 3, tree.bottom() - 6);
    const QColor background = shown(form::sysWindowBackground);
    const QImage initial = grab();
    EXPECT_EQ(initial.pixelColor(foot), background) << "no bar while every entry fits";
    const std::string text = t.entry(last).Text;

    const std::string longText = "Ausgeblendete Eingaenge des Knotentyps Tuerverriegelung der Zelle";
    t.setText(last, longText);
    QImage img = grab();
    EXPECT_NE(img.pixelColor(foot), background) << "a bar at the foot";
    // The entry's row: the lowest that shows text, above the bar; the widget offers it whole.
    const int rowY = [&] {
        for (int y = foot.y() - 25; y > tree.top(); --y)
            for (int x = tree.left() + tree.width() / 4; x < tree.right() - 20; ++x)
                if (img.pixelColor(x, y) != background) return y;
        return -1;
    }();
    ASSERT_GT(rowY, 0);
    const QPoint inRow(tree.left() + tree.width() / 2, rowY);
    EXPECT_EQ(toolTipAt(inRow).toStdString(), longText);

    // A click at the bar's right end scrolls the entries to the left.
    const QImage before = img.copy(tree.adjusted(3, 3, -3, -30));
    for (int k = 0; k < 5; ++k) click(QPoint(tree.right() - 8, foot.y()));
    const QImage after = grab().copy(tree.adjusted(3, 3, -3, -30));
    EXPECT_NE(before, after) << "the entries moved";
    // Once the entry fits again, the bar goes and the entries are back in place.
    t.setText(last, text);
    EXPECT_EQ(grab().copy(tree), initial.copy(tree));
    EXPECT_EQ(toolTipAt(inRow), QString());
}

// A text box and a frame caption too long for their room offer their whole text; the text box
// keeps its line breaks, so a text of a few short lines fits.
TEST_F(ElisionTest, ATextBoxAndAFrameCaptionTooLongOfferTheirWholeText)
{
    start(4);
    widget.ShowState();
    settle();
    form::TextBox& box = form.txtDesc;
    ASSERT_TRUE(box.isShown());
    ASSERT_TRUE(box.MultiLine());
    const QPoint inBox = widget.elementRect(box).center();
    box.setText("Safety circuit diagnosis\r\nInput states");
    grab();
    EXPECT_EQ(toolTipAt(inBox), QString()) << "two short lines fit";
    std::string many;
    for (int i = 1; i <= 40; ++i) many += "Line " + std::to_string(i) + " of the description\r\n";
    box.setText(many);
    grab();
    EXPECT_EQ(toolTipAt(inBox).toStdString(), QString::fromStdString(many).replace("\r\n", "\n").toStdString());

    form::Panel& frame = form.frmDescript;
    ASSERT_TRUE(frame.isShown());
    const QRect f = widget.elementRect(frame);
    const QPoint onCaption(f.left() + f.width() / 3, f.top() + 3);
    frame.setCaption("Description");
    grab();
    EXPECT_EQ(toolTipAt(onCaption), QString());
    const std::string longCaption = "Beschreibung des ausgewaehlten Eingangs und seines Zustands mit Hilfetext";
    frame.setCaption(longCaption);
    grab();
    EXPECT_EQ(toolTipAt(onCaption).toStdString(), longCaption);
}

}  // namespace
}  // namespace quv::test
