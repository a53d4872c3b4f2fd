#pragma once
// A mosquitto broker of the test's own on 127.0.0.1, with a configuration file of its own, and
// a subscriber that keeps every message it hears. The broker may ask for TLS (a certificate of a
// CA made for it: good, expired, or made out to another name) and a login; it is stopped
// (SIGTERM, then SIGKILL) when it goes.
//
// Its port: the first start takes a port the kernel offers and, when somebody took it before the
// broker could bind it, starts again on another; a restart keeps the port its clients know, and
// waits for it to be free again.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_folder.h"

struct mosquitto;

namespace quv::test {

// The broker program, or empty when mosquitto is not installed.
std::filesystem::path brokerProgram();

enum class BrokerCertificate : int16_t {
    Good = 0,       // made out to 127.0.0.1 and localhost, valid now
    Expired = 1,    // made out to 127.0.0.1 and localhost, out of date
    OtherName = 2,  // valid, made out to another host only
};

struct BrokerOptions {
    bool tls = false;  // TLS on the port, with a certificate of the broker's own CA
    BrokerCertificate certificate = BrokerCertificate::Good;
    // A login: with one, clients without it (or with another password) are refused.
    std::string user, password;
    // A port its clients know already (another broker's, for a broker that takes its place);
    // 0: one of the broker's own choice.
    int port = 0;
};

class TestBroker {
public:
    explicit TestBroker(BrokerOptions options = {});
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Starts the broker and waits (bounded) until it says it runs; false, with why(), when it
    // does not come up.
    bool start();
    void stop();
    // The port: chosen now when the broker has none yet, and from then on kept (a client set up
    // before the broker runs must find it there).
    int port();
    // What went wrong at the last start, with the broker's own last words.
    const std::string& why() const noexcept { return why_; }

    // The CA that signed the broker's certificate, and one that did not (TLS only).
    std::filesystem::path caFile() const;
    std::filesystem::path otherCaFile() const;

private:
    bool startOnce(bool& portTaken);
    bool makeCertificates();
    void writeConfiguration() const;

    BrokerOptions options_;
    int port_ = 0;
    bool portKept_ = false;
    TempFolder folder_{"quvdiag-broker"};
    pid_t pid_ = -1;
    std::string why_;
};

// The broker of a test fixture, shared by the suites that talk to one: a base beside the
// fixture's own (class X : public ::testing::Test, protected BrokerFixture).
class BrokerFixture {
protected:
    // For SetUp: a broker that is not started yet, its port chosen (port); false, with the test
    // skipped, where mosquitto is not installed: SetUp returns then.
    bool makeBroker(BrokerOptions options = {});
    // makeBroker, and started: false, with the test skipped or failed, when there is none.
    bool startBroker(BrokerOptions options = {});

    std::unique_ptr<TestBroker> broker;
    int port = 0;
};

struct HeardMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    int qos = 0;  // as delivered: the lower of the publisher's and the subscription's (1)
};

class TestSubscriber {
public:
    // Connects to 127.0.0.1:port and subscribes to pattern at QoS 1.
    explicit TestSubscriber(int port, std::string pattern = "quvdiag/#");
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    bool connected() const noexcept { return connected_; }
    // Whether the broker acknowledged the subscription within limit: from then on nothing that
    // is not retained is missed.
    bool waitSubscribed(std::chrono::milliseconds limit = std::chrono::milliseconds(4000)) const;
    std::vector<HeardMessage> heard() const;
    // The newest message on topic with payload (any payload when empty), waited for up to limit.
    bool waitFor(const std::string& topic, const std::string& payload = {},
                 std::chrono::milliseconds limit = std::chrono::milliseconds(4000), HeardMessage* found = nullptr) const;

private:
    mosquitto* mosq_ = nullptr;
    std::string pattern_;
    bool connected_ = false;
    std::atomic<bool> subscribed_{false};
    mutable std::mutex mutex_;
    std::vector<HeardMessage> heard_;
};

// Sends messages (QoS 1, topic and payload each) to the broker at port over one connection and
// waits until they left: for messages no cell would send. false when any could not be sent.
bool publishRaw(int port, const std::vector<std::pair<std::string, std::string>>& messages, bool retain = false);
inline bool publishRaw(int port, const std::string& topic, const std::string& payload, bool retain = false)
{
    return publishRaw(port, {{topic, payload}}, retain);
}

}  // namespace quv::test
