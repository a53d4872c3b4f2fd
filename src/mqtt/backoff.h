#pragma once
// The wait between connection attempts: first after a failure, doubling up to longest, back to
// first after a connection succeeded. A broker that is down or keeps refusing is not asked in a
// tight loop, and one that comes back is found again within the longest wait.
#include <algorithm>
#include <chrono>

namespace quv::mqtt {

class Backoff {
public:
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest) : first_(first), longest_(longest), next_(first) {}
    std::chrono::milliseconds failed()
    {
        const auto wait = next_;
        next_ = std::min(next_ * 2, longest_);
        return wait;
    }
    void succeeded() { next_ = first_; }

private:
    std::chrono::milliseconds first_, longest_, next_;
};

}  // namespace quv::mqtt
