// The poll cycle on the timer tick, and ResetQuv.
#include "diagnosis/diagclass.h"
#include "shell/quvdiagdisplay.h"
#include "support/guarded.h"

namespace quv::shell {

void QuvDiagDisplay::Timer1_Timer()
{
    form::Timer& timer = ctx_.form.Timer1;
    // Off while the tick runs: a slow read lengthens the period instead of queuing ticks.
    timer.setEnabled(false);
    const uint64_t resets = resets_;
    const bool polled = tryStep(
        [&] {
            if (!ctx_.bIsRun) return;
            const int16_t rc = ctx_.circuit().DiagRead(ctx_.cReadData);
            ctx_.bNewData = rc == DiagClass::kChanged;
            if (ctx_.bNewData) DataChange();
        },
        [&](const Failure& f) {
            // A failed poll ends polling until the next InitQuv; only the log tells. The tick
            // comes from the event loop, so not even a failing log write may leave it.
            try {
                ctx_.log(" QuvDisplayOCX.Timer: " + f.description());
            } catch (...) {
            }
        });
    // A host handler may have called ResetQuv inside this tick (a fatal report during the
    // read, say); its "no more ticks until InitQuv" outranks the tick's own restart.
    if (polled && resets == resets_) timer.setEnabled(true);
}

int16_t QuvDiagDisplay::ResetQuv(int16_t& ResetData)
{
    (void)ResetData;
    ++resets_;
    // Not enabled again here: polling resumes with the next InitQuv.
    ctx_.form.Timer1.setEnabled(false);
    int16_t result = 0;
    tryStep(
        [&] {
            ctx_.circuit().DiagInit(-1);
            result = ctx_.circuit().SendCommand();
        },
        [&](const Failure& f) {
            // ResetQuv tells only through its result.
            try {
                ctx_.log("ResetQuv: " + f.description());
            } catch (...) {
            }
            result = static_cast<int16_t>(-f.number());
        });
    return result;
}

}  // namespace quv::shell
