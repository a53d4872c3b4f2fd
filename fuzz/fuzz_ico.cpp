// The icon file check on arbitrary files: it agrees with a plain reading of the layout
// (reserved word 0, type 1, at least one image, directory and images within the file), and
// loading the file answers as checking its bytes does.
#include <cstdint>

#include "elements/icofileloader.h"
#include "fuzz_support.h"

namespace {

uint64_t le(std::string_view b, std::size_t at, std::size_t n)
{
    uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
    return v;
}

bool looksLikeIco(std::string_view b)
{
    if (b.size() < 6 || le(b, 0, 2) != 0 || le(b, 2, 2) != 1) return false;
    const uint64_t count = le(b, 4, 2);
    const uint64_t directoryEnd = 6 + 16 * count;
    if (count == 0 || directoryEnd > b.size()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t size = le(b, static_cast<std::size_t>(6 + 16 * i + 8), 4);
        const uint64_t offset = le(b, static_cast<std::size_t>(6 + 16 * i + 12), 4);
        if (size == 0 || offset < directoryEnd || offset + size > b.size()) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using quv::elements::IcoFileLoader;
    const std::string_view bytes = fuzzInput(data, size);
    const bool ico = IcoFileLoader::isIco(bytes);
    FUZZ_CHECK(ico == looksLikeIco(bytes));

    static const std::filesystem::path file = quv::fuzz::scratchDir() / "icon.ico";
    quv::fuzz::writeBytes(file, bytes);
    IcoFileLoader loader;
    FUZZ_CHECK(loader.load(file.string()) == ico);
    return 0;
}
