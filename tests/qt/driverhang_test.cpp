// The widget over a driver that hangs, with the real poll timer and event loop: the poll goes on
// while the driver hangs, each tick failing at once, keys are answered between the ticks, the
// picture turns not live with the reason, and live again once the driver answers. How long keys
// wait meanwhile, with the production deadlines, is measured by bench/driverhang_bench.cpp.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <chrono>
#include <functional>

#include "common/fault_file.h"
#include "platform/driverchannel.h"
#include "qt/widget_fixture.h"

namespace quv::test {
namespace {

using namespace std::chrono_literals;

// Counts the key presses the widget receives.
class KeyCount : public QObject {
public:
    explicit KeyCount(QWidget& w) : widget_(w) { widget_.installEventFilter(this); }
    ~KeyCount() override { widget_.removeEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) ++presses;
        return false;
    }

private:
    QWidget& widget_;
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

    fault.set("hang");
    ASSERT_TRUE(runUntil([&] { return !widget.isLive(); }, 3s));
    EXPECT_EQ(widget.display().pollOutcome().outcome, PollOutcomeClass::DriverNotAnswering);
    EXPECT_FALSE(widget.notLiveReason().isEmpty());

    // The driver still hangs (its first read is still out): tick after tick ends, not answered,
    // and a key pressed after each is answered.
    KeyCount keys(widget);
    for (int tick = 1; tick <= 3; ++tick) {
        const auto before = widget.display().pollOutcome().at;
        ASSERT_TRUE(runUntil([&] { return widget.display().pollOutcome().at != before; }, 3s)) << "no tick " << tick;
        EXPECT_EQ(widget.display().pollOutcome().outcome, PollOutcomeClass::DriverNotAnswering) << tick;
        QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
        ASSERT_TRUE(runUntil([&] { return keys.presses == tick; }, 3s)) << "the key after tick " << tick;
    }
    EXPECT_FALSE(widget.isLive());

    fault.set("healthy");
    EXPECT_TRUE(runUntil([&] { return widget.isLive(); }, 3s));
}

}  // namespace
}  // namespace quv::test
