// Windows paths from installation files onto drive C: another drive fails with 76, a native
// path stays as it is, and every other path lands below drive C, however many ".." it holds.
#include "fuzz_support.h"
#include "platform/platform.h"
#include "support/failure.h"

namespace {
namespace fs = std::filesystem;
using namespace quv;

// The size test comes first because p[1] must exist. Only ASCII letters count, so "C:" alone has a
// drive while "1:" has none.
bool hasDrive(std::string_view p)
{
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool otherDrive(std::string_view p) { return hasDrive(p) && p[0] != 'C' && p[0] != 'c'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view windowsPath = fuzzInput(data, size);
    fuzz::usePlatform();
    const platform::Platform& p = platform::current();
    const fs::path& driveC = p.settings().driveC;
    // Built on the first input only, so later inputs in the process resolve against the same
    // folders, whose names differ in case.
    static const bool tree = [&] {
        fs::create_directories(driveC / "DOV" / "Roboter" / "Init");
        fs::create_directories(driveC / "dov" / "util");
        fuzz::writeBytes(driveC / "DOV" / "Roboter" / "Init" / "QUVDIAG.INI", "[x]\n");
        return true;
    }();
    (void)tree;

    fs::path mapped;
    try {
        mapped = p.mapPath(windowsPath);
    } catch (const Failure& f) {
        FUZZ_CHECK(f.number() == errPathNotFound);
        // Together with the check after the catch, this makes the failure exact: "D:\x" must
        // throw, and "c:\x" must not.
        FUZZ_CHECK(otherDrive(windowsPath));
        return 0;
    }
    FUZZ_CHECK(!otherDrive(windowsPath));
    // Returned early because a native path may point outside drive C, so the containment checks
    // below would not hold.
    if (!hasDrive(windowsPath) && windowsPath.find('\\') == std::string_view::npos) {
        FUZZ_CHECK(mapped == fs::path(windowsPath));
        return 0;
    }
    const std::string root = driveC.string();
    const std::string native = mapped.string();
    // The added "/" keeps a sibling out: with root /t/c, /t/cd/x must not pass.
    FUZZ_CHECK_MSG(native == root || native.starts_with(root + "/"), native);
    // The prefix test alone would accept /t/c/../x; relative to /t/c that is ../x, whose first
    // part fails here.
    for (const auto& part : mapped.lexically_relative(driveC)) {
        FUZZ_CHECK_MSG(part != "..", native);
        FUZZ_CHECK_MSG(part != "/", native);
    }
    FUZZ_CHECK(p.mapPath(windowsPath) == mapped);
    return 0;
}
