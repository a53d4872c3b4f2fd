// The poll cycle on the timer tick, ResetQuv, and the outcome of each poll.
#include "diagnosis/diagclass.h"
#include "diagnosis/quvglobal.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/guarded.h"

namespace quv::shell {

void QuvDiagDisplay::Timer1_Timer()
{
    form::Timer& timer = d->ctx.form.Timer1;
    // Off while the tick runs: a slow read lengthens the period instead of queuing ticks.
    timer.setEnabled(false);
    const uint64_t starts = d->starts;
    const bool polled = tryStep(
        [&] {
            if (!d->ctx.bIsRun) {
                recordHalted();
                return;
            }
            const int16_t rc = readCircuit();
            // Recorded before the refresh: the outcome is about the read, and a ResetQuv the
            // host makes during the refresh's events records its own outcome after this one.
            if (starts == d->starts) recordRead(rc);
            d->ctx.bNewData = rc == DiagClass::kChanged;
            if (d->ctx.bNewData) DataChange();
        },
        [&](const Failure& f) {
            // A failed poll ends polling until the next InitQuv; only the log tells. The tick
            // comes from the event loop, so not even a failing log write may leave it.
            try {
                d->ctx.log(" QuvDisplayOCX.Timer: " + f.description());
            } catch (...) {
            }
            if (starts == d->starts) recordOutcome(PollOutcomeClass::PollingStopped, -1, f.number());
        });
    // A host handler may have called ResetQuv inside this tick (a fatal report during the
    // read, say); its "no more ticks until InitQuv" outranks the tick's own restart.
    if (polled) d->ctx.polling.resume();
}

int16_t QuvDiagDisplay::readCircuit()
{
    d->timeOutsHeard = 0;
    return d->ctx.circuit().DiagRead(d->ctx.cReadData);
}

void QuvDiagDisplay::recordRead(int16_t rc)
{
    // A read made while the display is halted (the read that halted it, the read of CloseView)
    // is no good read: the picture stays not live until polling runs again. One made after
    // polling stopped keeps that outcome.
    if (!d->ctx.bIsRun) {
        if (d->outcome.outcome != PollOutcomeClass::PollingStopped) recordHalted();
        return;
    }
    PollOutcome o = d->ctx.circuit().readOutcome(rc);
    recordOutcome(o.outcome, rc, o.failureNumber, o.protocolCode, std::move(o.subject));
}

void QuvDiagDisplay::recordHalted()
{
    recordOutcome(PollOutcomeClass::PollingHalted, -1, d->halt.number, 0, d->halt.node);
}

void QuvDiagDisplay::recordOutcome(PollOutcomeClass outcome, int16_t result, int32_t failureNumber,
                                   uint8_t protocolCode, std::string subject)
{
    PollOutcome& o = d->outcome;
    const PollOutcomeClass before = o.outcome;
    try {
        o.outcome = outcome;
        o.result = result;
        o.failureNumber = failureNumber;
        o.protocolCode = protocolCode;
        o.reason = outcome == PollOutcomeClass::PollingHalted ? haltReason(failureNumber, subject)
                                                              : outcomeReason(outcome, failureNumber, subject);
        o.subject = std::move(subject);
        o.at = d->clock.steadyNow();
        o.wallTime = d->clock.wallNow();
        if (wasRead(outcome)) d->live.lastGoodRead = o.at;
    } catch (...) {
        // Out of memory for a reason text: the class and times above still tell.
    }
    if (outcome == before) return;
    try {
        if (d->ctx.listener) d->ctx.listener->PollOutcomeChanged(o);
    } catch (...) {
        // The tick comes from the event loop: a failing host handler may not leave it.
    }
}

const PollOutcome& QuvDiagDisplay::pollOutcome() const noexcept { return d->outcome; }

LiveState QuvDiagDisplay::liveState() const
{
    return judgeLiveness(d->outcome, d->live, d->clock.steadyNow());
}

int16_t QuvDiagDisplay::ResetQuv(int16_t& ResetData)
{
    (void)ResetData;
    // Polling resumes with the next InitQuv only: no view, no tick switches it on before.
    d->ctx.polling.stop();
    ++d->starts;
    recordOutcome(PollOutcomeClass::PollingStopped);
    int16_t result = 0;
    tryStep(
        [&] {
            d->ctx.circuit().DiagInit(-1);
            result = d->ctx.circuit().SendCommand();
        },
        [&](const Failure& f) {
            // ResetQuv tells only through its result.
            try {
                d->ctx.log("ResetQuv: " + f.description());
            } catch (...) {
            }
            result = static_cast<int16_t>(-f.number());
        });
    return result;
}

}  // namespace quv::shell
