// quvdiag-driverhost LIBRARY: serves the calls of one display to the driver library in a
// process of its own, so that a driver that crashes, aborts or exits ends this process and not
// the display. Requests arrive on file descriptor 3 (a socket pair end the display passed on),
// one fixed-size request at a time; each is answered before the next is read
// (platform/driverprotocol.h). The process ends when the display closes the socket or dies.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/driver.h"
#include "platform/driverprotocol.h"
#include "support/failure.h"

namespace {

using namespace quv::platform;

// Reads or writes all of size bytes; false at the end of the stream or on an error.
bool readAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool knownOp(int32_t op) { return op >= static_cast<int32_t>(DriverOp::Init) && op <= static_cast<int32_t>(DriverOp::Read); }

void putDescription(DriverAnswer& answer, const std::string& text)
{
    const std::size_t n = std::min(text.size(), kDriverAnswerTextSize - 1);
    std::memcpy(answer.description, text.data(), n);
    answer.description[n] = '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY   (requests on file descriptor %d)\n", argv[0], kDriverHelperFd);
        return 2;
    }
    // A helper left behind by a display that died would hold the driver forever.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 0;
    // Ctrl+C at the display's terminal is the display's to handle; it ends this process by
    // closing the socket.
    ::signal(SIGINT, SIG_IGN);

    const auto driver = openDriverLibrary(argv[1]);
    DriverCall call;
    DriverRequest request;
    DriverAnswer answer;
    while (readAll(kDriverHelperFd, &request, sizeof request)) {
        if (request.magic != kDriverProtocolMagic || !knownOp(request.op)) return 3;
        answer = DriverAnswer{};
        answer.sequence = request.sequence;
        answer.op = request.op;
        call.op = static_cast<DriverOp>(request.op);
        call.value = request.value;
        call.image.fill(0);
        try {
            runDriverCall(*driver, call);
            answer.value = call.value;
            std::copy(call.image.begin(), call.image.end(), answer.image);
        } catch (const quv::Failure& f) {
            answer.failure = f.number() != 0 ? f.number() : quv::errInternal;
            putDescription(answer, f.description());
        } catch (const std::exception& e) {
            answer.failure = quv::errInternal;
            putDescription(answer, e.what());
        }
        if (!writeAll(kDriverHelperFd, &answer, sizeof answer)) return 0;
    }
    return 0;
}
