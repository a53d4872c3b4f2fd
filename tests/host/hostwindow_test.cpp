// The operator program on a copy of the example cell: its keys reach the host operations, its
// handlers follow the events, the banner says when the picture is not live, and --snapshot
// writes the window as a PNG.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/scoped_env.h"
#include "common/temp_folder.h"
#include "control/viewtype.h"
#include "diagnosis/quvglobal.h"
#include "hostwindow.h"
#include "platform/platform.h"
#include "qt/quvdiagwidget.h"
#include "control/displaycontext.h"
#include "shell/quvdiagdisplay.h"

namespace quv::test {
namespace {

namespace fs = std::filesystem;

// A copy of the example cell, so that the tests may change it; the platform points at it.
class Cell {
public:
    Cell()
    {
        fs::copy(fs::path(QUVDIAG_SOURCE_DIR) / "examples" / "cell", root.path(), fs::copy_options::recursive);
        std::ofstream(conf(), std::ios::trunc) << "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=en\nCatalogues="
                                               << (fs::path(QUVDIAG_SOURCE_DIR) / "data" / "lang").string()
                                               << "\nCodec=windows-1252\n";
        auto settings = platform::loadPlatformSettings(conf());
        platform::installLanguage(settings);
        platform::install(std::make_unique<platform::Platform>(settings));
    }
    fs::path conf() const { return root.path() / "quvdiag.conf"; }
    fs::path file(const std::string& relative) const { return root.path() / relative; }

    TempFolder root{"quvdiag-host-test"};
};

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
                          "Ctrl+R", "Ctrl+Shift+R"})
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
    std::ofstream(sim, std::ios::binary) << image;
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(banner().isEmpty()) << banner().toStdString();
    EXPECT_FALSE(notLive());

    // A halted display (a fatal error) says so too.
    display().setbIsRun(false);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(banner().contains("polling halted")) << banner().toStdString();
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

// The program itself: --snapshot writes the window as a PNG, larger at a larger zoom.
TEST(HostProgram, SnapshotWritesAPngOfTheWindow)
{
    Cell cell;
    const fs::path script = cell.root.write("ops.txt", "tick 2\nSetNext\nShowState\n");
    const auto run = [&](const char* zoom, const fs::path& png) {
        const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + QUVDIAG_HOST_PATH + "' --config '" +
                                    cell.conf().string() + "' --sim --zoom " + zoom + " --script '" + script.string() +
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
    ASSERT_EQ(run("1", one), 0);
    ASSERT_EQ(run("2", two), 0);
    const auto [w1, h1] = size(one);
    const auto [w2, h2] = size(two);
    // The display alone is 520 x 390 pixels at zoom 1 (7800 x 5850 twips).
    EXPECT_GE(w1, 520);
    EXPECT_GE(h1, 390);
    EXPECT_GE(w2, 1040);
    EXPECT_GE(h2, 780);
}

}  // namespace
}  // namespace quv::test
