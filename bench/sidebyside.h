#pragma once
// A subject and its peer timed in turn within every iteration of one benchmark, so that a shared
// machine whose speed drifts moves both alike and their ratio holds. The benchmark's time is the
// subject's (manual time); counters give the peer's time and the ratio subject / peer.
#include <benchmark/benchmark.h>

#include <chrono>

namespace quv::bench {

// prepare runs untimed before the subject (a file rewritten, say); the peer finds what the subject
// left.
template <class Prepare, class Subject, class Peer>
void sideBySide(benchmark::State& state, Prepare&& prepare, Subject&& subject, Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    double subjectSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        prepare();
        const auto s0 = Clock::now();
        subject();
        const auto s1 = Clock::now();
        const auto p0 = Clock::now();
        peer();
        const auto p1 = Clock::now();
        const double s = std::chrono::duration<double>(s1 - s0).count();
        subjectSeconds += s;
        peerSeconds += std::chrono::duration<double>(p1 - p0).count();
        state.SetIterationTime(s);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["peer_ns"] = benchmark::Counter(n > 0 ? peerSeconds / n * 1e9 : 0);
    state.counters["ratio"] = benchmark::Counter(peerSeconds > 0 ? subjectSeconds / peerSeconds : 0);
}

template <class Subject, class Peer>
void sideBySide(benchmark::State& state, Subject&& subject, Peer&& peer)
{
    sideBySide(state, [] {}, subject, peer);
}

}  // namespace quv::bench
