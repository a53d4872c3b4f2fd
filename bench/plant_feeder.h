#pragma once
// A plant of 1,000 cells for the benchmarks, sent by one client of the library: every cell
// publishing a changed state once a second, as the plant view and the historian meet it.
#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "full_state.h"
#include "mqtt/connection.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/statepayload.h"

namespace quv::bench {

inline constexpr int kCells = 1000;

inline std::string cellName(int i)
{
    char name[8];
    std::snprintf(name, sizeof name, "p%04d", i);
    return name;
}

// One client of the library sending for the whole plant: each cell's status "online" and first
// state, retained, then each cell's next state once a second, the cells one after the other
// (one a millisecond), QoS 1 and retained as publishers send. A cell's two states differ in
// changes inputs (one by default; up to 384, the first inputs of the nodes in order) and in their
// read time, so that every state changes what its tile and its watch line
// show; a third of the cells are ready, a third not ready, a third in error, and none changes
// its rank, so the plant's order stays. The payloads are built before anything is measured.
class PlantFeeder {
    using SteadyClock = std::chrono::steady_clock;

public:
    explicit PlantFeeder(const mqtt::MqttSettings& settings, int changes = 1)
    {
        const auto base = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
        for (int i = 0; i < kCells; ++i) {
            for (int v = 0; v < 2; ++v) {
                mqtt::CircuitState s = fullCircuitState();
                s.readAt = base + std::chrono::seconds(v);
                for (int k = 0; v != 0 && k < changes && k < 32 * 12; ++k) {
                    auto& input = s.nodes[static_cast<std::size_t>(k / 12)].inputs[static_cast<std::size_t>(k % 12)];
                    input = !input;
                }
                if (i % 3 == 1) s.nodes[2].displayState = 1;
                if (i % 3 == 2) s.nodes[4].displayState = 2;
                payloads_[v].push_back(mqtt::statePayload(cellName(i), s));
            }
            stateTopics_.push_back(mqtt::stateTopic(cellName(i)));
        }
        mosquitto_lib_init();
        mosq_ = mosquitto_new(settings.clientId.c_str(), true, this);
        if (!mosq_) return;
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            if (rc == 0) static_cast<PlantFeeder*>(self)->connected_ = true;
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int) { ++static_cast<PlantFeeder*>(self)->acknowledged_; });
        if (mosquitto_connect(mosq_, settings.host.c_str(), settings.port, 30) == MOSQ_ERR_SUCCESS) mosquitto_loop_start(mosq_);
    }
    ~PlantFeeder()
    {
        stopPace();
        if (!mosq_) return;
        // The retained messages go with the broker, which outlives this run: they are deleted,
        // so that a later benchmark of the program does not hear this plant.
        for (int i = 0; i < kCells; ++i) {
            send(stateTopics_[static_cast<std::size_t>(i)], {});
            send(mqtt::statusTopic(cellName(i)), {});
        }
        waitAcknowledged(std::chrono::seconds(5));
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }
    PlantFeeder(const PlantFeeder&) = delete;
    PlantFeeder& operator=(const PlantFeeder&) = delete;

    bool connected() const noexcept { return connected_; }

    // Every cell's status and first state, acknowledged by the broker.
    bool sendFirst()
    {
        for (int i = 0; i < kCells; ++i) {
            send(mqtt::statusTopic(cellName(i)), mqtt::kOnline);
            send(stateTopics_[static_cast<std::size_t>(i)], payloads_[0][static_cast<std::size_t>(i)]);
        }
        return waitAcknowledged(std::chrono::seconds(10));
    }

    // Each cell's next state once a second, on a thread of its own, until stopPace.
    void startPace()
    {
        pacer_ = std::thread([this] {
            const auto start = SteadyClock::now();
            for (uint64_t k = 0; !stop_; ++k) {
                std::this_thread::sleep_until(start + k * (std::chrono::microseconds(1000000) / kCells));
                const auto cell = static_cast<std::size_t>(k % kCells);
                const std::size_t variant = (k / kCells + 1) % 2;
                send(stateTopics_[cell], payloads_[variant][cell]);
                ++paced_;
            }
        });
    }
    void stopPace()
    {
        stop_ = true;
        if (pacer_.joinable()) pacer_.join();
    }
    uint64_t paced() const noexcept { return paced_; }

private:
    void send(const std::string& topic, const std::string& payload)
    {
        ++sent_;
        mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, true);
    }
    bool waitAcknowledged(SteadyClock::duration limit)
    {
        const auto until = SteadyClock::now() + limit;
        while (acknowledged_ < sent_) {
            if (SteadyClock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::vector<std::string> payloads_[2];
    std::vector<std::string> stateTopics_;
    mosquitto* mosq_ = nullptr;
    std::atomic<bool> connected_{false}, stop_{false};
    std::atomic<uint64_t> sent_{0}, acknowledged_{0}, paced_{0};
    std::thread pacer_;
};

}  // namespace quv::bench
