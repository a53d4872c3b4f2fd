/*
 * Repeats pause, read and report until a time limit or a signal ends the loop. The signal handler
 * only sets an atomic flag, which pollLoop and interruptRequested look at, so work in progress is
 * finished first.
 */
#include "pollloop.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>

#include "commands.h"
#include "diagnosis/diagclass.h"

namespace quv::cli {

namespace {

constexpr std::chrono::milliseconds kPollPeriod{200};

std::atomic<bool> interrupted{false};

void onInterrupt(int) { interrupted = true; }

}  // namespace

double forSeconds(const std::string& text)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // An empty text passes the end test but yields 0, which is refused; the negated comparison
    // also refuses NaN.
    if (end != text.c_str() + text.size() || !(seconds > 0) || !std::isfinite(seconds))
        throw UsageError{"--for takes a number of seconds above 0, not '" + text + "'"};
    return seconds;
}

bool interruptRequested() noexcept { return interrupted; }

InterruptScope::InterruptScope()
{
    // Cleared before the handlers are set, so a signal caught by them is not wiped out.
    interrupted = false;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

InterruptScope::~InterruptScope()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void pollLoop(QuvCircuit& circuit, Collection<QuvNode> data, double seconds, double start, platform::Sleeper& sleeper,
              const std::function<double()>& now, const std::function<void(int16_t rc, double at)>& onRead)
{
    while (!interrupted) {
        const double elapsed = now() - start;
        if (seconds > 0 && elapsed >= seconds) break;
        // The limit is tested before the pause, so the last read can fall after it: with a limit
        // of 1 s and 0.9 s elapsed, one more read comes at about 1.1 s.
        sleeper.pause(kPollPeriod);
        const int16_t rc = circuit.DiagRead(data);
        if (rc == DiagClass::kChanged) circuit.cNodes = data;
        onRead(rc, now() - start);
    }
}

}  // namespace quv::cli
