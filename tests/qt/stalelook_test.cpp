// A picture that is not live looks stale: its tiles lose their live state colours (greyed and
// hatched, the state still readable in their hue) for every reason of not being live, in both
// layouts and at every zoom, and get them back once the picture is live again; with staleLook
// off they keep them. The look is the drawing's: the form is the same with it and without it.
#include <QSignalSpy>
#include <filesystem>

#include "form/dump.h"
#include "qt/painters/tilepainter.h"
#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

using namespace std::chrono_literals;

class StaleLookTest : public CircuitTest {
protected:
    // The live state colours of a tile: what the model gives its frame, panel and labels.
    std::vector<QColor> stateColours(elements::QuvDiagNode& n) const
    {
        return {model(n.BackColor()), model(n.Shape1.BackColor()), model(n.Label1.BackColor()), model(n.Label2.BackColor())};
    }
    // How many pixels of the tile show one of its live state colours.
    int stateColourPixels(const QImage& img, elements::QuvDiagNode& n) const
    {
        const std::vector<QColor> colours = stateColours(n);
        const QRect box = widget.elementRect(n) & img.rect();
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (std::find(colours.begin(), colours.end(), img.pixelColor(x, y)) != colours.end()) ++count;
        return count;
    }
    std::vector<elements::QuvDiagNode*> tilesInSight()
    {
        std::vector<elements::QuvDiagNode*> tiles;
        for (int16_t i = 1; i <= form.QuvDiagNode.UBound(); ++i)
            if (!widget.elementRect(node(i)).isEmpty()) tiles.push_back(&node(i));
        return tiles;
    }
    // Each tile of stale keeps at most half of the state colour pixels it has in live.
    void expectStale(const QImage& stale, const QImage& live)
    {
        for (elements::QuvDiagNode* n : tilesInSight()) {
            const int before = stateColourPixels(live, *n);
            ASSERT_GT(before, 0) << n->qualifiedName();
            EXPECT_LE(2 * stateColourPixels(stale, *n), before) << n->qualifiedName();
        }
    }
public:
    void setProtocol(int code)
    {
        Image image = notReadyAt({3});
        image.protocolCode = code;
        simulationFile(4, image);
    }
    // The ways a started picture stops being live.
    void carryAnErrorProtocol()
    {
        setProtocol(7);
        tick();
    }
    void loseTheSimulationFile()
    {
        std::filesystem::remove(install.native(kSimFile));
        clock.now += 1500ms;
        tick();
    }
    void halt()
    {
        widget.setbIsRun(false);
        tick();
    }
    // No tick comes any more (the poll timer switched off behind the control's back): the check
    // between polls finds the last good read too old.
    void stopTicking()
    {
        form.Timer1.setEnabled(false);
        clock.now += 1500ms;
        QSignalSpy told(&widget, &qt::QuvDiagWidget::liveChanged);
        told.wait(5000);
    }
    void stop() { widget.ResetQuv(); }
};

TEST_F(StaleLookTest, AnErrorProtocolGreysTheTilesAndTheyComeBackWhenLive)
{
    start(4, {3});
    ASSERT_TRUE(widget.isLive());
    ASSERT_TRUE(widget.staleLook()) << "on by default";
    for (bool large : {true, false}) {
        if (!large) widget.UnZoom();
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(large ? "large" : "compact") + " at zoom " + std::to_string(zoom));
            widget.setZoom(zoom);
            const QImage live = grab();
            const std::string liveForm = form::dumpForm(form);

            setProtocol(5);
            tick();
            ASSERT_FALSE(widget.isLive());
            const QImage stale = grab();
            expectStale(stale, live);
            EXPECT_EQ(onScreen(), stale) << "the tiles were repainted when the picture stopped being live";
            // The drawing only: the form is the one the live picture was drawn from.
            EXPECT_EQ(form::dumpForm(form), liveForm);

            // Without the stale look the not-live picture is the live one.
            widget.setStaleLook(false);
            EXPECT_EQ(grab(), live);
            EXPECT_EQ(onScreen(), live);
            widget.setStaleLook(true);
            EXPECT_EQ(grab(), stale);

            setProtocol(0);
            tick();
            ASSERT_TRUE(widget.isLive());
            EXPECT_EQ(grab(), live);
            EXPECT_EQ(onScreen(), live) << "the tiles were repainted when the picture became live";
        }
    }
}

// Every way of not being live turns the tiles stale.
struct Spoiling {
    const char* name;
    void (StaleLookTest::*spoil)();
};
void PrintTo(const Spoiling& s, std::ostream* os) { *os << s.name; }

class EveryReasonTest : public StaleLookTest, public ::testing::WithParamInterface<Spoiling> {};

TEST_P(EveryReasonTest, LooksStale)
{
    start(4, {3});
    ASSERT_TRUE(widget.isLive());
    const QImage live = grab();
    (this->*GetParam().spoil)();
    ASSERT_FALSE(widget.isLive());
    expectStale(grab(), live);
}

INSTANTIATE_TEST_SUITE_P(StaleLook, EveryReasonTest,
                         ::testing::Values(Spoiling{"ErrorProtocol", &StaleLookTest::carryAnErrorProtocol},
                                           Spoiling{"NoGoodReadForASecond", &StaleLookTest::loseTheSimulationFile},
                                           Spoiling{"PollingHalted", &StaleLookTest::halt},
                                           Spoiling{"NoTickForASecond", &StaleLookTest::stopTicking},
                                           Spoiling{"PollingStopped", &StaleLookTest::stop}),
                         [](const ::testing::TestParamInfo<Spoiling>& p) { return std::string(p.param.name); });

// The hue of the state stays: a stale error tile is still redder than a stale not-ready one is,
// and a stale not-ready tile still yellower than a stale ready one.
TEST_F(StaleLookTest, TheStateStaysReadableInTheStaleColours)
{
    const QColor red(255, 0, 0), yellow(255, 255, 0), green(0, 255, 0), cyan(0, 255, 255);
    const auto redness = [](const QColor& c) { return c.red() - (c.green() + c.blue()) / 2; };
    const auto yellowness = [](const QColor& c) { return (c.red() + c.green()) / 2 - c.blue(); };
    EXPECT_GT(redness(qt::staleColour(red)), redness(qt::staleColour(yellow)));
    EXPECT_GT(yellowness(qt::staleColour(yellow)), yellowness(qt::staleColour(green)));
    EXPECT_GT(qt::staleColour(green).green(), qt::staleColour(red).green());
    EXPECT_GT(qt::staleColour(cyan).blue(), qt::staleColour(green).blue());
    for (const QColor& c : {red, yellow, green, cyan}) EXPECT_NE(qt::staleColour(c), c);
}

}  // namespace
}  // namespace quv::test
