/*
 * Pins the JSON text that dumpForm makes of a form: a "dump" object keyed by qualified widget
 * names, containers before their contents and siblings in paint order, then "focus" with the
 * focused widget's name or null. Two tests search the raw string, so key order, quoting and number
 * format all count there. The paint order test parses the text with ordered_json, which keeps the
 * keys in the order they were written.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "form/controlarray.h"
#include "form/dump.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/label.h"
#include "form/line.h"
#include "form/shape.h"
#include "form/timer.h"
#include "form/tree.h"

namespace quv::form {
namespace {

// A custom element with parts of its own, as the node element is.
class Card : public Panel {
public:
    explicit Card(std::string name) : Panel(std::move(name), PanelKind::UserControl) {}
    // Copies the Panel part only. Line1 is left to its member initializer, so the copy's line is
    // built anew with the copy as its parent.
    Card(const Card& o) : Panel(o) {}
    // Puts the card's name before the names inside it. The lines of cards 0 and 2 would otherwise
    // both be called Line1 and compete for one key in the dump.
    bool isNamingScope() const override { return true; }
    Line Line1{"Line1", this};
};

TEST(Dump, NamesWidgetsByArrayIndexAndScopeAndNamesTheFocus)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    Panel canvas("picture1", PanelKind::PictureBox, &form.root());
    ControlArray<Card> cards(std::make_unique<Card>("QuvDiagNode"), [](const Card& e0) { return std::make_unique<Card>(e0.name()); });
    // Must come before Load, which puts the new member into the container the template has at that
    // moment.
    cards(0).setParent(&canvas);
    cards.Load(2).Line1.setPoints(15, 465, 1560, 465);
    Grid grid("grdGlobal", &form.root());
    form.setFocus(grid);
    const std::string d = dumpForm(form);
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means the dump starts with this text.
    EXPECT_EQ(d.rfind("{\"dump\":{\"QuvDiagDisplay\":{\"Kind\":\"UserControl\",\"Left\":0,\"Top\":0,\"Width\":7800,\"Height\":5850", 0), 0u) << d;
    EXPECT_NE(d.find("\"QuvDiagNode(0)\":{"), std::string::npos);
    EXPECT_NE(d.find("\"QuvDiagNode(2).Line1\":{\"Kind\":\"Line\",\"Visible\":true,\"Enabled\":true,\"X1\":15,\"Y1\":465,\"X2\":1560,\"Y2\":465,"), std::string::npos) << d;
    EXPECT_LT(d.find("\"picture1\""), d.find("\"QuvDiagNode(0)\"")) << "containers come before their contents";
    // The expected tail is exactly 22 characters long; another focus name needs another length
    // here.
    EXPECT_EQ(d.substr(d.size() - 22), "},\"focus\":\"grdGlobal\"}");
}

// Graphical kinds are drawn on their container's surface, beneath every windowed child, whatever
// the order they were added or raised in; the dump lists them in the order they are drawn.
TEST(Dump, GraphicalKindsLieBeneathWindowedOnesInPaintOrderAndDump)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    Panel canvas("picture1", PanelKind::PictureBox, &form.root());
    // Windowed and graphical kinds are added in turn, so that the order of adding (tile, LineH,
    // grid, caption, square) differs from the paint order expected below.
    Panel tile("tile", PanelKind::UserControl, &canvas);
    Line ring("LineH", &canvas);
    Grid grid("grid", &canvas);
    Label caption("caption", &canvas);
    Shape square("square", &canvas);
    const auto names = [&] {
        std::string n;
        for (const Element* c : canvas.paintOrder()) n += c->name() + " ";
        return n;
    };
    EXPECT_EQ(names(), "LineH caption square tile grid ");
    // Raising and lowering move a child within its own tier only.
    ring.raise();
    tile.raise();
    EXPECT_EQ(names(), "caption square LineH grid tile ");
    // The grid is already the lowest windowed child, so this changes nothing and must not push it
    // under the line.
    grid.lower();
    square.lower();
    EXPECT_EQ(names(), "square caption LineH grid tile ");
    const auto d = nlohmann::ordered_json::parse(dumpForm(form));
    std::vector<std::string> dumped;
    for (const auto& [name, properties] : d["dump"].items()) dumped.push_back(name);
    EXPECT_EQ(dumped, (std::vector<std::string>{"QuvDiagDisplay", "picture1", "square", "caption", "LineH", "grid", "tile"}));
}

TEST(Dump, GridsGiveMatricesTreesGiveEntriesColoursAreUnsigned)
{
    Form form("QuvDiagDisplay", 7800, 5850);
    Grid grid("grdGlobal", &form.root());
    grid.setRows(2);
    grid.setTextMatrix(0, 0, "State");
    grid.setTextMatrix(1, 1, "on \"A\"");
    grid.setCellBackColorAt(1, 1, 0x00FFFFFF);
    Tree tree("trvConfQuv", &form.root());
    tree.Add("", "Root", "Value");
    tree.Add("Root", "ErrVal", "2", 3);
    // Entry 2 lies under Root, so showing it expands Root. That is why Root is dumped with
    // Expanded true and its child with false.
    tree.EnsureVisible(2);
    Timer timer("Timer1", &form.root());
    timer.setInterval(200);
    timer.setEnabled(false);
    const std::string d = dumpForm(form);
    EXPECT_NE(d.find("\"TextMatrix\":[[\"State\",\"\"],[\"\",\"on \\\"A\\\"\"]]"), std::string::npos) << d;
    // Three of the four cells are headings with their default colour. It has the top bit set, so
    // as a signed number it would print as -2147483633; unsigned it is 2147483663. The cell set
    // above gives 0x00FFFFFF, which is 16777215.
    EXPECT_NE(d.find("\"CellBackColor\":[[2147483663,2147483663],[2147483663,16777215]]"), std::string::npos) << d;
    EXPECT_NE(d.find("\"Nodes\":[{\"Key\":\"Root\",\"Text\":\"Value\",\"Parent\":null,\"Image\":0,\"Expanded\":true},"
                     "{\"Key\":\"ErrVal\",\"Text\":\"2\",\"Parent\":\"Root\",\"Image\":3,\"Expanded\":false}]"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("\"Timer1\":{\"Kind\":\"Timer\",\"Enabled\":false,\"Interval\":200}"), std::string::npos) << d;
    EXPECT_NE(d.find("\"focus\":null"), std::string::npos);
}

}  // namespace
}  // namespace quv::form
