/*
 * Checks that the icon loader accepts complete icon files and refuses everything else it is given
 * here. The shipped icons go through load from disk, while damaged variants are made in memory
 * from one good icon and handed to isIco directly. Missing files and folders must come back as
 * false from load, not as an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/quvtest.h"
#include "elements/icofileloader.h"

namespace quv::elements {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const fs::path iconDir = fs::path(QUVDIAG_SOURCE_DIR) / "data" / "icons";

TEST(IcoFileLoader, TheBuiltInIconsAreReadableIcons)
{
    IcoFileLoader loader;
    for (const char* name : {"standard_sm.ico", "standard_bg.ico"}) EXPECT_TRUE(loader.load((iconDir / name).string())) << name;
}

TEST(IcoFileLoader, RefusesWhatIsNoCompleteIcon)
{
    const std::string good = readAll(iconDir / "standard_sm.ico");
    // An icon has a 6-byte header and 16 bytes for each directory entry, so image data cannot
    // start before byte 22. This makes the cut at 14 land inside the first entry and keeps the
    // patched bytes in range.
    ASSERT_GT(good.size(), 22u);
    std::string cursor = good;
    cursor[2] = 2;  // type 2 is a cursor file
    std::string noImages = good;
    // Byte 4 is the low byte of the image count, which is stored low byte first.
    noImages[4] = 0;
    std::string reserved = good;
    reserved[0] = 1;
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"complete", good, true},
        {"cut inside the image", good.substr(0, good.size() - 1), false},
        {"cut inside the directory", good.substr(0, 14), false},
        {"header only", good.substr(0, 6), false},
        {"a cursor", cursor, false},
        {"no images", noImages, false},
        {"reserved word set", reserved, false},
        {"a bitmap", std::string("BM") + good.substr(2), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IcoFileLoader::isIco(c.bytes), c.ok) << c.name;
}

TEST(IcoFileLoader, MissingFilesAndFoldersAreNotIcons)
{
    const test::TempFolder folder("quvdiag-ico");
    const fs::path& dir = folder.path();
    IcoFileLoader loader;
    EXPECT_FALSE(loader.load((dir / "TPXSM.ICO").string()));
    // A folder exists but holds no icon bytes, so existence alone must not be enough.
    EXPECT_FALSE(loader.load(dir.string()));
}

}  // namespace
}  // namespace quv::elements
