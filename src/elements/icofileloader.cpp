/*
 * Judges an icon file by its directory alone, without decoding an image: load reads the file into
 * memory and isIco checks the bytes.
 */
#include "elements/icofileloader.h"

#include <cstdint>
#include <fstream>

namespace quv::elements {

namespace {

// Builds a little-endian value from its highest byte down, so 01 02 gives 0x0201. The caller makes
// sure the bytes exist, and at most four fit.
uint32_t readLE(std::string_view b, std::size_t at, int bytes) noexcept
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// An icon file of a few images is small; anything this large is not one we would show.
constexpr std::streamoff maxIconFile = 16 * 1024 * 1024;

}  // namespace

bool IcoFileLoader::isIco(std::string_view b) noexcept
{
    if (b.size() < 6) return false;
    if (readLE(b, 0, 2) != 0 || readLE(b, 2, 2) != 1) return false;
    const uint32_t count = readLE(b, 4, 2);
    if (count == 0) return false;
    // The header takes 6 bytes and each entry 16, so two images put the directory's end at 38.
    const std::size_t dirEnd = 6 + 16 * static_cast<std::size_t>(count);
    if (dirEnd > b.size()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        // Held in 64 bits so that offset + size cannot wrap past the length check below.
        const uint64_t size = readLE(b, entry + 8, 4);
        const uint64_t offset = readLE(b, entry + 12, 4);
        // A truncated file lists images it does not hold.
        if (size == 0 || offset < dirEnd || offset + size > b.size()) return false;
    }
    return true;
}

bool IcoFileLoader::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // A failed tellg gives -1, which the size test rejects along with an empty file.
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > maxIconFile) return false;
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) return false;
    return isIco(bytes);
}

IconLoader& defaultIconLoader()
{
    static IcoFileLoader loader;
    return loader;
}

}  // namespace quv::elements
