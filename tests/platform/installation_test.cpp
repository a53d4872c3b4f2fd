#include <gtest/gtest.h>

#include <filesystem>

#include "common/quvtest.h"
#include "platform/installation.h"

namespace quv::platform {
namespace {
namespace fs = std::filesystem;

// An installed tree under a temporary prefix: its data folder, and a file where the layout
// puts each kind of code (the programs, the shared libraries, the driver emulator).
class InstalledTree : public ::testing::Test {
protected:
    InstalledTree()
    {
        fs::create_directories(prefix() / "share/quvdiag/lang");
        for (const fs::path& f : {program(), library(), emulator()}) tmp.write(f, "code");
    }
    fs::path prefix() const { return fs::canonical(tmp.path()) / "prefix"; }
    fs::path program() const { return prefix() / QUVDIAG_TEST_BINDIR / "quvdiag-host"; }
    fs::path library() const { return prefix() / QUVDIAG_TEST_LIBDIR / QUVDIAG_TEST_CORE_SONAME; }
    fs::path emulator() const { return prefix() / "lib/quvdiag/libquvfunc-emu.so"; }
    test::TempFolder tmp;
};

TEST_F(InstalledTree, EveryPlaceOfCodeFindsThePrefix)
{
    fs::create_directories(tmp.path() / "usr/bin");
    const fs::path link = tmp.path() / "usr/bin/quvdiag-host";
    fs::create_symlink(program(), link);
    struct Case { const char* what; fs::path module; };
    const Case cases[] = {
        {"program", program()},
        {"shared library", library()},
        {"driver emulator", emulator()},
        {"program through a link elsewhere", link},
    };
    for (const auto& c : cases) {
        const auto i = detail::installationOf(c.module);
        ASSERT_TRUE(i) << c.what;
        EXPECT_EQ(i->prefix, prefix()) << c.what;
        EXPECT_EQ(i->catalogues, prefix() / "share/quvdiag/lang") << c.what;
        EXPECT_EQ(i->driver, emulator()) << c.what;
        // Where the isolated driver channel starts its helper from.
        EXPECT_EQ(i->driverHelper, prefix() / "lib/quvdiag/quvdiag-driverhost") << c.what;
        EXPECT_EQ(i->settingsFile.filename(), "quvdiag.conf") << c.what;
        EXPECT_EQ(i->settingsFile.parent_path().filename(), "quvdiag") << c.what;
        EXPECT_TRUE(i->settingsFile.is_absolute()) << c.what;
    }
}

TEST_F(InstalledTree, CodeOutsideAnInstallationHasNone)
{
    fs::remove_all(prefix() / "share/quvdiag");
    struct Case { const char* what; fs::path module; };
    const Case cases[] = {
        {"tree without its data folder", program()},
        {"code in no installed place", tmp.write("build/apps/host/quvdiag-host", "code")},
        {"file that is not there", tmp.path() / "nowhere/quvdiag-host"},
    };
    for (const auto& c : cases) EXPECT_FALSE(detail::installationOf(c.module)) << c.what;
}

// The tests run from the build tree: they must see the build's files, not an installation's.
TEST(Installation, TheBuildTreeIsNone) { EXPECT_FALSE(currentInstallation()); }

}  // namespace
}  // namespace quv::platform
