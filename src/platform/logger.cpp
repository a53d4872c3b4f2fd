#include "platform/logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

int openLog(const std::filesystem::path& file)
{
    // O_NONBLOCK: a FIFO without a reader in the log's place fails at once instead of holding
    // the display; a regular file appends the same with or without it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw Failure(errno == ENOENT || errno == ENOTDIR ? errPathNotFound : errPathFileAccess);
    return fd;
}

// Appends one line, opening and closing the file for it, as every writer does so that several
// writers share the file. A missing file is created; a missing folder is not.
//
// The log is bounded: when the line would take a non-empty file past the platform's LogLimit,
// the file is renamed to QuvLog.TXT.1 (replacing the one kept before) and the line starts a new
// file, so a line is never split and the two files hold the last lines in order. Writers of
// other processes may share the file: the rename happens under a lock on the file and only
// while the name still stands for the file this writer found full.
void appendLine(const std::string& line)
{
    const auto& p = platform::current();
    const std::filesystem::path file = p.locate(cLogger::logFilePath());
    const std::string bytes = p.codec().fromUtf8(line + "\n");
    const std::uintmax_t limit = p.settings().logLimit;
    for (bool rotated = false;;) {
        const int fd = openLog(file);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw Failure(errPathFileAccess, "Log file is not a regular file: " + file.string());
        }
        const auto size = static_cast<std::uintmax_t>(st.st_size);
        if (!rotated && limit > 0 && size > 0 && size + bytes.size() > limit) {
            ::flock(fd, LOCK_EX);
            struct stat named {};
            if (::stat(file.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
                std::filesystem::path kept = file;
                kept += ".1";
                ::rename(file.c_str(), kept.c_str());
            }
            ::close(fd);  // and with it the lock
            rotated = true;  // one rotation per line: a writer that lost the race appends to the new file
            continue;
        }
        if (!platform::detail::writeAll(fd, bytes)) {
            ::close(fd);
            throw Failure(errPathFileAccess);
        }
        if (::close(fd) != 0) throw Failure(errPathFileAccess);
        return;
    }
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
