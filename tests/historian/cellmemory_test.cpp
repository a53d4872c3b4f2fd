// What the historian remembers of a cell between two runs, as one text column.
#include "common/quvtest.h"
#include "historian/storedevent.h"

namespace quv::test {
namespace {

historian::CellMemory memoryWith(std::vector<int16_t> firstOut)
{
    historian::CellMemory m;
    m.cell = "hall1-cell1";
    m.live = true;
    m.firstOut = std::move(firstOut);
    history::CircuitImage image;
    image.protocolCode = 201;
    history::NodeInputs a;
    a.states[0] = a.states[6] = a.states[11] = true;
    a.displayState = 3;
    history::NodeInputs b;
    b.displayState = -1;
    image.nodes = {a, b, history::NodeInputs{}};
    m.image = image;
    return m;
}

TEST(CellMemory, ReadsBackWhatItWrote)
{
    for (const auto& firstOut : {std::vector<int16_t>{}, std::vector<int16_t>{1}, std::vector<int16_t>{1, 3}}) {
        const historian::CellMemory m = memoryWith(firstOut);
        const std::string text = historian::encodeImage(m);
        historian::CellMemory back;
        back.cell = m.cell;
        ASSERT_TRUE(historian::decodeImage(text, back)) << text;
        back.image->at = m.image->at;
        EXPECT_EQ(back, m) << text;
    }
    // Input 1 is the lowest bit; the states follow the colon.
    EXPECT_EQ(historian::encodeImage(memoryWith({1, 3})), "1 1 201 1,3 841:3 000:-1 000:0");
    EXPECT_EQ(historian::encodeImage(historian::CellMemory{}), "");
}

// A text it cannot read leaves the memory as it was: the cell starts a new baseline.
TEST(CellMemory, RefusesTextsItCannotRead)
{
    const char* texts[] = {
        "", "2 1 0 - 000:0", "1 2 0 - 000:0", "1 1 256 - 000:0", "1 1 0 x 000:0", "1 1 0 1,,2 000:0",
        "1 1 0 - 0000:0", "1 1 0 - 00g:0", "1 1 0 - 000:", "1 1 0 - 000", "1 1 0",
        // first-out nodes that are not nodes of the image, ascending
        "1 1 0 0 000:0", "1 1 0 -1 000:0", "1 1 0 2 000:0", "1 1 0 2,1 000:0 000:0", "1 1 0 1,1 000:0",
    };
    for (const char* text : texts) {
        historian::CellMemory m;
        EXPECT_FALSE(historian::decodeImage(text, m)) << text;
        EXPECT_FALSE(m.image) << text;
    }
    historian::CellMemory none;
    EXPECT_TRUE(historian::decodeImage("1 0 0 -", none));
    EXPECT_TRUE(none.image && none.image->nodes.empty());
}

}  // namespace
}  // namespace quv::test
