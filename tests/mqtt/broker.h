#pragma once
// A mosquitto broker of the test's own on 127.0.0.1 and a free port, with a configuration file
// of its own; stopped (SIGTERM, then SIGKILL) when it goes. And a subscriber that keeps every
// message it hears.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/loopback.h"
#include "common/temp_folder.h"

struct mosquitto;

namespace quv::test {

// The broker program, or empty when mosquitto is not installed.
std::filesystem::path brokerProgram();

class TestBroker {
public:
    explicit TestBroker(int port);
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Starts the broker and waits (bounded) until it accepts connections.
    bool start();
    void stop();
    int port() const noexcept { return port_; }

private:
    int port_;
    TempFolder folder_{"quvdiag-broker"};
    pid_t pid_ = -1;
};

struct HeardMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class TestSubscriber {
public:
    // Connects to 127.0.0.1:port and subscribes to quvdiag/#.
    explicit TestSubscriber(int port);
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    bool connected() const noexcept { return connected_; }
    std::vector<HeardMessage> heard() const;
    // The newest message on topic with payload (any payload when empty), waited for up to limit.
    bool waitFor(const std::string& topic, const std::string& payload = {},
                 std::chrono::milliseconds limit = std::chrono::milliseconds(4000), HeardMessage* found = nullptr) const;

private:
    mosquitto* mosq_ = nullptr;
    bool connected_ = false;
    mutable std::mutex mutex_;
    std::vector<HeardMessage> heard_;
};

}  // namespace quv::test
