// A driver helper that breaks the protocol: it answers every request with a block of the
// answer's size that is no answer.
#include <unistd.h>

#include <cstring>

#include "platform/driverprotocol.h"

int main()
{
    quv::platform::DriverRequest request;
    char junk[sizeof(quv::platform::DriverAnswer)];
    std::memset(junk, 0x5A, sizeof junk);
    while (read(quv::platform::kDriverHelperFd, &request, sizeof request) == static_cast<ssize_t>(sizeof request))
        if (write(quv::platform::kDriverHelperFd, junk, sizeof junk) != static_cast<ssize_t>(sizeof junk)) return 1;
    return 0;
}
