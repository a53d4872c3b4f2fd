// The bounded reader every file goes through: the first two bytes of the input are a limit (0 to
// 65535), the rest the file. A file within the limit reads back byte for byte, one beyond it is
// refused with 14 naming the file and the limit, and the text read decodes to valid UTF-8.
#include <string>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "support/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv;
    if (size < 2) return 0;
    fuzz::usePlatform();
    static const bool quiet = [] {
        platform::setRefusalHandler([](const std::string&) {});  // refusals are the point here
        return true;
    }();
    (void)quiet;
    const std::size_t limit = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8);
    const std::string_view content = fuzzInput(data + 2, size - 2);
    static const std::filesystem::path file = fuzz::scratchDir() / "c" / "read.bin";
    static const bool folder = std::filesystem::create_directories(file.parent_path());
    (void)folder;
    fuzz::writeBytes(file, content);

    try {
        const std::string bytes = platform::readFileBytes(file, limit);
        FUZZ_CHECK(content.size() <= limit);
        FUZZ_CHECK(bytes == content);
        const std::string text = platform::readTextFile("C:\\read.bin", limit);
        FUZZ_CHECK(fuzz::isValidUtf8(text));
        FUZZ_CHECK(platform::current().codec().fromUtf8(text).size() == content.size());  // single-byte codec
    } catch (const Failure& f) {
        FUZZ_CHECK(content.size() > limit);
        FUZZ_CHECK(f.number() == errFileTooLarge);
        FUZZ_CHECK(f.description().find(file.string()) != std::string::npos);
        FUZZ_CHECK(f.description().find("(over " + platform::limitText(limit) + ")") != std::string::npos);
    }
    std::string noted;
    FUZZ_CHECK(platform::readFileOrNote(file, limit, noted) == (content.size() <= limit));
    return 0;
}
