#pragma once
// The polling loop of the tools that follow a circuit over time (record, publish): a read every
// 200 ms as the display polls, a changed image taken over as the model's records, until a
// number of seconds has passed or Ctrl+C / SIGTERM asks to stop.
#include <cstdint>
#include <functional>
#include <string>

#include "diagnosis/quvcircuit.h"
#include "platform/sleeper.h"

namespace quv::cli {

// Polls from data (the first read's records) until seconds have passed since start on the clock
// now (0: until interrupted). onRead hears each read's result and its time since start, after a
// changed image became circuit.cNodes.
void pollLoop(QuvCircuit& circuit, Collection<QuvNode> data, double seconds, double start, platform::Sleeper& sleeper,
              const std::function<double()>& now, const std::function<void(int16_t rc, double at)>& onRead);

// The value of --for: a number of seconds above 0, else wrong usage (UsageError).
double forSeconds(const std::string& text);

// Whether SIGINT or SIGTERM asked to stop since the innermost InterruptScope began.
bool interruptRequested() noexcept;

// While one lives, SIGINT and SIGTERM end the loop (the next time it looks) instead of the process.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

}  // namespace quv::cli
