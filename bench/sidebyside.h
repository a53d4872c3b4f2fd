#pragma once
// A subject and its peer timed in turn within every iteration of one benchmark, so that a shared
// machine whose speed drifts moves both alike and their ratio holds. The benchmark's time is the
// subject's (manual time); counters give the peer's time and the ratio subject / peer.
#include <benchmark/benchmark.h>

#include <chrono>

namespace quv::bench {

// prepareSubject and preparePeer run untimed before the subject and the peer (a file rewritten,
// say), so that each meets its work as fresh as the other does.
template <class PrepareSubject, class Subject, class PreparePeer, class Peer>
void sideBySide(benchmark::State& state, PrepareSubject&& prepareSubject, Subject&& subject, PreparePeer&& preparePeer,
                Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    double subjectSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        prepareSubject();
        const auto s0 = Clock::now();
        subject();
        const auto s1 = Clock::now();
        preparePeer();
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
    sideBySide(state, [] {}, subject, [] {}, peer);
}

}  // namespace quv::bench
