// The platform settings reader on arbitrary settings files: it either fails with 5 (an
// unknown codec, the only failure a readable file can cause) or yields settings a platform
// can be made of, with absolute normal paths and a language.
#include "fuzz_support.h"
#include "platform/textfile.h"
#include "platform/codec.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "support/failure.h"

namespace {
namespace fs = std::filesystem;
using namespace quv;

void checkPath(const fs::path& p)
{
    FUZZ_CHECK_MSG(p.is_absolute(), p.string());
    FUZZ_CHECK_MSG(p == p.lexically_normal(), p.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const fs::path file = fuzz::scratchDir() / "settings" / "quvdiag.conf";
    static const bool folder = fs::create_directories(file.parent_path());
    (void)folder;
    fuzz::writeBytes(file, fuzzInput(data, size));

    platform::PlatformSettings s;
    try {
        s = platform::loadPlatformSettings(file);
    } catch (const Failure& f) {
        // Beyond the limit the file is refused unread; otherwise only a value can be wrong: an
        // unknown codec or log limit (5), a driver channel value it cannot take (380).
        FUZZ_CHECK_MSG(size > platform::limits::kSettings ? f.number() == errFileTooLarge
                                                          : f.number() == errInvalidCall || f.number() == errInvalidProperty,
                       f.description());
        FUZZ_CHECK_MSG(f.description().find(file.string()) != std::string::npos, "the failure does not name the file");
        return 0;
    }
    FUZZ_CHECK(s.file == file);
    checkPath(s.registry);
    checkPath(s.driveC);
    checkPath(s.driver);
    checkPath(s.catalogues);
    FUZZ_CHECK(!s.language.empty());
    FUZZ_CHECK(fuzz::isValidUtf8(s.language));
    FUZZ_CHECK(platform::Codec::byName(s.codec).name() == s.codec);
    const platform::DriverChannelSettings& c = s.driverChannel;
    for (const auto ms : {c.deadlines.call, c.deadlines.start, c.restartDelay})
        FUZZ_CHECK(ms.count() >= 1 && ms.count() <= 3'600'000);
    FUZZ_CHECK(c.helper.empty() || c.helper.is_absolute());
    const platform::Platform p(s);
    FUZZ_CHECK(p.codec().name() == s.codec);
    return 0;
}
