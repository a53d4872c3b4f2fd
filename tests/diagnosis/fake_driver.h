#pragma once
// An in-process driver for tests: scripted answers, recorded calls, injectable failures.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/driver.h"
#include "platform/sleeper.h"
#include "support/failure.h"

namespace quv::test {

class FakeDriver : public platform::Driver {
public:
    // QuvInit's answer per base address; an address not listed answers 0 (not started).
    std::map<int32_t, int32_t> initResults;
    // Successive QuvGetNodes answers from now on; the last one repeats.
    void setNodeCounts(std::vector<int32_t> counts)
    {
        nodeCounts_ = std::move(counts);
        nextCount_ = 0;
    }
    // What QuvRead copies into the buffer; the rest of the buffer is left as the caller had it.
    std::vector<int32_t> image;

    // A failure to throw from the named call, when set.
    std::optional<Failure> initFailure, deInitFailure, getNodesFailure, readFailure;

    std::vector<int32_t> initCalls;   // base addresses asked for
    int deInitCalls = 0;
    int getNodesCalls = 0;
    std::vector<int32_t> readCounts;  // the count given to each QuvRead

    void QuvInit(int32_t& status) override
    {
        initCalls.push_back(status);
        if (initFailure) throw *initFailure;
        const auto it = initResults.find(status);
        status = it == initResults.end() ? 0 : it->second;
    }
    void QuvDeInit() override
    {
        ++deInitCalls;
        if (deInitFailure) throw *deInitFailure;
    }
    void QuvGetNodes(int32_t& count) override
    {
        ++getNodesCalls;
        if (getNodesFailure) throw *getNodesFailure;
        count = nodeCounts_.empty() ? 0 : nodeCounts_[std::min(nextCount_++, nodeCounts_.size() - 1)];
    }
    void QuvRead(int32_t* buffer, int32_t& count) override
    {
        readCounts.push_back(count);
        if (readFailure) throw *readFailure;
        for (std::size_t i = 0; i < image.size() && i < static_cast<std::size_t>(platform::kDriverImageSize); ++i)
            buffer[i] = image[i];
    }

private:
    std::vector<int32_t> nodeCounts_{1};
    std::size_t nextCount_ = 0;
};

// Hands a test-owned fake to code that wants to own its driver.
class DriverProxy : public platform::Driver {
public:
    explicit DriverProxy(platform::Driver& target) : target_(target) {}
    void QuvInit(int32_t& status) override { target_.QuvInit(status); }
    void QuvDeInit() override { target_.QuvDeInit(); }
    void QuvGetNodes(int32_t& count) override { target_.QuvGetNodes(count); }
    void QuvRead(int32_t* buffer, int32_t& count) override { target_.QuvRead(buffer, count); }

private:
    platform::Driver& target_;
};

class CountingSleeper : public platform::Sleeper {
public:
    void pause(std::chrono::milliseconds duration) override { pauses.push_back(duration); }
    std::vector<std::chrono::milliseconds> pauses;
};

// One node's six image bytes: number counted from 0, A1, A2, B1, B2, module type.
struct NodeImage {
    int32_t number = 0;
    int32_t A1 = 0xFF, A2 = 0xFF, B1 = 0xFF, B2 = 0xFF, type = 0;
};

// A driver image: four header bytes, the nodes, the six protocol bytes.
inline std::vector<int32_t> driverImage(const std::vector<NodeImage>& nodes, std::vector<int32_t> trailer = {0, 0, 0, 0, 0, 0},
                                        std::vector<int32_t> header = {0, 0, 0, 0})
{
    std::vector<int32_t> image = std::move(header);
    for (const auto& n : nodes) image.insert(image.end(), {n.number, n.A1, n.A2, n.B1, n.B2, n.type});
    image.insert(image.end(), trailer.begin(), trailer.end());
    return image;
}

// Nodes numbered 0 … count - 1 with every input set.
inline std::vector<NodeImage> readyNodes(int count)
{
    std::vector<NodeImage> nodes;
    for (int i = 0; i < count; ++i) nodes.push_back(NodeImage{i});
    return nodes;
}

}  // namespace quv::test
