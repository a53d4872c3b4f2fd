#pragma once
// Guarded steps: run a step, and when it fails, log "label + description" and go on.
#include <functional>
#include <string>
#include <string_view>

#include "support/failure.h"

namespace quv {

// Where a guarded step reports its failure; an empty sink means logging is off.
using LogSink = std::function<void(const std::string&)>;

// Any exception that is not a Failure is turned into one, so callers see a single kind.
Failure asFailure(const std::exception& e);

// Logs label + description of f through sink (when set), as a guarded step that failed with f
// does; for callers that see the failure coming and need not raise it.
inline void logFailure(std::string_view label, const LogSink& sink, const Failure& f)
{
    if (sink) sink(std::string(label) + f.description());
}

// Runs step; on failure logs label + description through sink (when set) and returns false.
// A failure of the sink itself propagates, as an error inside an error handler does.
template <class Step>
bool guardedStep(std::string_view label, const LogSink& sink, Step&& step)
{
    try {
        step();
        return true;
    } catch (const Failure& f) {
        logFailure(label, sink, f);
    } catch (const std::exception& e) {
        logFailure(label, sink, asFailure(e));
    }
    return false;
}

// Runs step and hands any failure, as a Failure, to onFailure instead of logging it.
template <class Step, class Handler>
bool tryStep(Step&& step, Handler&& onFailure)
{
    try {
        step();
        return true;
    } catch (const Failure& f) {
        onFailure(f);
    } catch (const std::exception& e) {
        onFailure(asFailure(e));
    }
    return false;
}

}  // namespace quv
