#include "platform/textfile.h"

#include "platform/fileio_p.h"
#include "platform/platform.h"

namespace quv::platform {

std::string readTextFile(const std::string& path, std::size_t limit)
{
    const Platform& p = current();
    // A path found before costs one stat; it is mapped again only when that fails.
    const std::filesystem::path native = p.locate(path);
    std::string bytes;
    const detail::ReadResult r = detail::readWholeFile(native, bytes, limit);
    if (r != detail::ReadResult::Ok) detail::refuse(r, native, limit, true);
    return p.codec().intoUtf8(std::move(bytes));
}

}  // namespace quv::platform
