// The driver library over restarts of the display: the recording library (tests/platform)
// writes down every load, unload and call, through the production loader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/recording_log.h"
#include "platform/driver.h"
#include "shell_fixture.h"

namespace quv {
namespace {

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The driver calls of the display over a healthy driver of two nodes.
const Lines kCount = {"QuvGetNodes", "QuvGetNodes"};  // a settled count: asked, a pause, asked again
const Lines kPoll = kCount + Lines{"QuvGetNodes", "QuvRead 2"};
// A new model: the start at the first base address, the read of the hardware type, the count
// checked against 32, the count kept; then InitQuv's first poll.
const Lines kInitQuv = Lines{"QuvInit 608"} + kPoll + kCount + kCount + kPoll;

class DriverLifetime : public test::ShellTest {
protected:
    // The installation is complete, so that the starts raise only the events of the driver's
    // calls.
    void makeOverRecordingLibrary()
    {
        configurationFile();
        auto s = services();
        s.circuit.makeDriver = [] { return platform::openDriverLibrary(QUVFUNC_RECORDING_PATH); };
        display = std::make_unique<shell::QuvDiagDisplay>(loop, s);
        display->setListener(&host);
        host.display = display.get();
    }
    static bool loaded() { return test::RecordingLog::isLoaded(QUVFUNC_RECORDING_PATH); }

    test::RecordingLog record;
};

TEST_F(DriverLifetime, RestartsAndAResetKeepTheLibraryLoadedWithTheCallsInOrder)
{
    const bool loadedBefore = loaded();
    makeOverRecordingLibrary();
    display->InitQuv(false);
    ASSERT_TRUE(loaded());
    ASSERT_EQ(display->circuit()->iInitOk, 0);

    // The second start releases the first model and its driver, and starts anew without a
    // QuvDeInit in between.
    display->InitQuv(false);
    EXPECT_TRUE(loaded());
    EXPECT_EQ(host.events, (std::vector<std::string>{"CloseView 10013", "CloseView 10000"}));

    int16_t unused = 0;
    // Stopped, the driver reports no nodes: the count of a failed request.
    EXPECT_EQ(display->ResetQuv(unused), 255);
    EXPECT_TRUE(loaded());

    display.reset();
    EXPECT_TRUE(loaded());
    // One load at most (none when an earlier test of this process made it), never an unload;
    // the last call is the QuvDeInit of the display's destruction.
    const Lines expected = (loadedBefore ? Lines{} : Lines{"load"}) + kInitQuv + kInitQuv +
                           Lines{"QuvDeInit", "QuvGetNodes"} + Lines{"QuvDeInit"};
    EXPECT_EQ(record.lines(), expected);
}

TEST_F(DriverLifetime, AfterResetQuvNothingReadsTheDriverUntilTheNextInitQuv)
{
    makeOverRecordingLibrary();
    display->InitQuv(false);
    ASSERT_EQ(display->circuit()->iInitOk, 0);
    host.onCloseView = [this](int16_t&) { display->setiViewType(0); };
    int16_t unused = 0;
    display->ResetQuv(unused);
    ASSERT_EQ(record.lines().back(), "QuvGetNodes");  // the count ResetQuv answers with
    record.clear();
    host.events.clear();

    // The host opens every view, goes back to the circuit view and moves the mark; the loop
    // offers a tick after each.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"ShowState", [this] { display->ShowState(); }}, {"ShowErr", [this] { display->ShowErr(); }},
        {"ShowConf", [this] { display->ShowConf(); }},   {"CloseView", [this] { display->CloseView(); }},
        {"SetNext", [this] { display->SetNext(); }},
    };
    for (const auto& [name, operation] : operations) {
        operation();
        EXPECT_FALSE(display->form().Timer1.Enabled()) << name;
        EXPECT_FALSE(loop.tick(display->form().Timer1)) << name;
    }
    EXPECT_EQ(host.events, (Lines{"StateView", "ErrView", "ConfView", "CloseView 1"}));
    EXPECT_EQ(record.lines(), Lines{});

    // The next start polls again.
    display->InitQuv(false);
    EXPECT_EQ(record.lines(), kInitQuv);
    record.clear();
    EXPECT_TRUE(loop.tick(display->form().Timer1));
    EXPECT_EQ(record.lines(), kPoll);
}

}  // namespace
}  // namespace quv
