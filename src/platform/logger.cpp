#include "platform/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/fileio_p.h"
#include "platform/platform.h"
#include "support/failure.h"

namespace quv {
namespace {

std::string now(const char* format)
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// Appends one line, opening and closing the file for it, as every writer does so that several
// writers share the file. A missing file is created; a missing folder is not.
void appendLine(const std::string& line)
{
    const auto& p = platform::current();
    const std::filesystem::path file = p.locate(cLogger::logFilePath());
    const std::string bytes = p.codec().fromUtf8(line + "\n");
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw Failure(errno == ENOENT || errno == ENOTDIR ? errPathNotFound : errPathFileAccess);
    if (!platform::detail::writeAll(fd, bytes)) {
        ::close(fd);
        throw Failure(errPathFileAccess);
    }
    if (::close(fd) != 0) throw Failure(errPathFileAccess);
}

}  // namespace

cLogger::cLogger()
{
    try {
        // The short date in ISO form: the same on every installation, and it sorts.
        if (logFileExists()) appendLine(now("%Y-%m-%d"));
    } catch (...) {
    }
}

cLogger::~cLogger()
{
    try {
        Log("Logging end");
    } catch (...) {
    }
}

void cLogger::Log(const std::string& OutputString)
{
    appendLine(now("%H:%M:%S") + " : " + OutputString);
}

const std::string& cLogger::logFilePath()
{
    static const std::string path = "C:\\DOV\\ROBOTER\\LOG\\QuvLog.TXT";
    return path;
}

bool cLogger::logFileExists()
{
    try {
        std::error_code ec;
        return std::filesystem::exists(platform::current().mapPath(logFilePath()), ec);
    } catch (...) {
        return false;
    }
}

}  // namespace quv
