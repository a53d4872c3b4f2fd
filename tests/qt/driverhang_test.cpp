// The widget over a driver that hangs, with the real poll timer and event loop: keys are still
// answered while the driver hangs, the picture turns not live with the reason, and live again
// once the driver answers. The figures of the production deadlines are measured by
// bench/driverhang_bench.cpp.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/fault_file.h"
#include "platform/driverchannel.h"
#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

using namespace std::chrono_literals;

// Presses a key every 20 ms from a thread of its own, as input arrives from outside whatever
// the event loop is doing, and stamps each press when the widget receives it.
class KeyProbe : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit KeyProbe(QWidget& w) : widget_(w)
    {
        widget_.installEventFilter(this);
        // A key event asks for the keyboard device, which Qt makes on first use as a child of
        // the application: made here, on the application's thread, not on the presser's.
        (void)QInputDevice::primaryKeyboard();
        presser_ = std::thread([this] {
            while (!stop_) {
                {
                    const std::lock_guard lock(mutex_);
                    posted_.push_back(Clock::now());
                }
                QCoreApplication::postEvent(&widget_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~KeyProbe() override
    {
        stopPressing();
        widget_.removeEventFilter(this);
    }

    void stopPressing()
    {
        stop_ = true;
        if (presser_.joinable()) presser_.join();
    }
    std::size_t posted() const
    {
        const std::lock_guard lock(mutex_);
        return posted_.size();
    }
    std::size_t answered() const { return delivered_.size(); }
    // The longest wait of a key pressed from since on.
    std::chrono::milliseconds longestWait(Clock::time_point since = {}) const
    {
        const std::lock_guard lock(mutex_);
        Clock::duration most{};
        for (std::size_t i = 0; i < delivered_.size() && i < posted_.size(); ++i)
            if (posted_[i] >= since) most = std::max(most, delivered_[i] - posted_[i]);
        return std::chrono::duration_cast<std::chrono::milliseconds>(most);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) delivered_.push_back(Clock::now());
        return false;
    }

private:
    QWidget& widget_;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> posted_;
    std::vector<Clock::time_point> delivered_;  // the UI thread's only
    std::atomic<bool> stop_{false};
    std::thread presser_;
};

class DriverHang : public ::testing::Test {
protected:
    static constexpr auto kDeadline = 50ms;

    DriverHang() : previousLanguage_(languageLibrary())
    {
        resetQuvGlobal();
        setLanguageLibrary(std::make_shared<KeyLanguage>());
        copyCellConfiguration(install);
        widget.show();
    }
    ~DriverHang() override
    {
        resetQuvGlobal();
        setLanguageLibrary(previousLanguage_);
    }

    shell::DisplayServices services()
    {
        shell::DisplayServices s = widgetServices(icons);
        s.circuit.makeDriver = [] {
            return platform::openWorkerChannel(platform::openDriverLibrary(QUVFUNC_FAULTY_PATH), {kDeadline, kDeadline});
        };
        return s;
    }

    // Runs the event loop until done holds or limit passed; true when done held.
    static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limit.count()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    FaultFile fault;
    TempInstallation install;
    AnyIcon icons;
    qt::QuvDiagWidget widget{services()};

private:
    std::shared_ptr<LanguageLibrary> previousLanguage_;
};

TEST_F(DriverHang, KeysAreAnsweredWhileTheDriverHangsAndThePictureTurnsNotLiveUntilItAnswers)
{
    widget.InitQuv(false);
    ASSERT_EQ(widget.display().circuit()->iInitOk, 0);
    ASSERT_TRUE(runUntil([&] { return widget.isLive(); }, 3s));

    using Clock = KeyProbe::Clock;
    // When the UI thread first saw a tick that missed the deadline.
    std::optional<Clock::time_point> hangKnown;
    QObject::connect(&widget, &qt::QuvDiagWidget::pollOutcomeChanged, &widget, [&](int outcome, const QString&) {
        if (outcome == static_cast<int>(PollOutcomeClass::DriverNotAnswering) && !hangKnown) hangKnown = Clock::now();
    });
    KeyProbe probe(widget);
    runUntil([] { return false; }, 100ms);

    fault.set("hang");
    const auto hangAt = Clock::now();
    ASSERT_TRUE(runUntil([&] { return !widget.isLive(); }, 3s));
    const auto notLiveAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hangAt);
    // A few more polls of the hanging driver, each of which fails at once.
    runUntil([] { return false; }, 400ms);
    probe.stopPressing();
    runUntil([&] { return probe.answered() >= probe.posted(); }, 1s);
    ASSERT_TRUE(hangKnown);

    RecordProperty("notLiveAfterMs", static_cast<int>(notLiveAfter.count()));
    RecordProperty("longestKeyWaitMs", static_cast<int>(probe.longestWait().count()));
    RecordProperty("longestKeyWaitWhileHangingMs", static_cast<int>(probe.longestWait(*hangKnown).count()));
    EXPECT_EQ(widget.display().pollOutcome().outcome, PollOutcomeClass::DriverNotAnswering);
    EXPECT_FALSE(widget.notLiveReason().isEmpty());
    EXPECT_EQ(probe.answered(), probe.posted());
    // Once the hang is known, no tick waits for the driver: keys wait for nothing but the
    // event loop.
    EXPECT_LT(probe.longestWait(*hangKnown), 100ms);

    fault.set("healthy");
    EXPECT_TRUE(runUntil([&] { return widget.isLive(); }, 3s));
}

}  // namespace
}  // namespace quv::test
