#pragma once
// The protocol between the display and its driver helper process (quvdiag-driverhost): fixed-
// size requests and answers over a stream socket pair, one answer per request, in order. Both
// ends are built from this header on the same machine, so values travel in native byte order.
//
// The helper reads requests from file descriptor 3, calls the library named on its command
// line and writes one answer per request. It ends when the socket closes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/driver.h"

namespace quv::platform {

// The entry point of a call. The numbers are the protocol's.
enum class DriverOp : int32_t {
    Init = 1,      // value: in the base address, out the status
    DeInit = 2,
    GetNodes = 3,  // value: out the count
    Read = 4,      // value: in and out the count; image: out
};

inline constexpr uint32_t kDriverProtocolMagic = 0x31445651;  // "QVD1"
inline constexpr int kDriverHelperFd = 3;
inline constexpr std::size_t kDriverAnswerTextSize = 236;

struct DriverRequest {
    uint32_t magic = kDriverProtocolMagic;
    uint32_t sequence = 0;  // counts requests; the answer repeats it
    int32_t op = 0;
    int32_t value = 0;
};

struct DriverAnswer {
    uint32_t magic = kDriverProtocolMagic;
    uint32_t sequence = 0;
    int32_t op = 0;
    int32_t failure = 0;  // 0: the call returned; else the Failure number it threw
    int32_t value = 0;
    int32_t image[kDriverImageSize] = {};
    char description[kDriverAnswerTextSize] = {};  // the failure's description, NUL-ended
};

static_assert(sizeof(DriverRequest) == 16);
static_assert(sizeof(DriverAnswer) == 20 + 4 * kDriverImageSize + kDriverAnswerTextSize);

// One driver call as both ends hold it: which entry point, its one value (status or count, in
// and out) and, for QuvRead, the image.
struct DriverCall {
    DriverOp op = DriverOp::GetNodes;
    int32_t value = 0;
    std::array<int32_t, kDriverImageSize> image{};
};

// Makes call on driver, on the calling thread; the driver's failures pass.
void runDriverCall(Driver& driver, DriverCall& call);

// A stable name per entry point, for failure descriptions.
constexpr const char* driverOpName(DriverOp op) noexcept
{
    switch (op) {
    case DriverOp::Init: return "QuvInit";
    case DriverOp::DeInit: return "QuvDeInit";
    case DriverOp::GetNodes: return "QuvGetNodes";
    case DriverOp::Read: return "QuvRead";
    }
    return "?";
}

}  // namespace quv::platform
