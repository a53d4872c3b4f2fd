// The poll cycle on the timer tick, and ResetQuv.
#include "diagnosis/diagclass.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/guarded.h"

namespace quv::shell {

void QuvDiagDisplay::Timer1_Timer()
{
    form::Timer& timer = d->ctx.form.Timer1;
    // Off while the tick runs: a slow read lengthens the period instead of queuing ticks.
    timer.setEnabled(false);
    const bool polled = tryStep(
        [&] {
            if (!d->ctx.bIsRun) return;
            const int16_t rc = d->ctx.circuit().DiagRead(d->ctx.cReadData);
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
        });
    // A host handler may have called ResetQuv inside this tick (a fatal report during the
    // read, say); its "no more ticks until InitQuv" outranks the tick's own restart.
    if (polled) d->ctx.polling.resume();
}

int16_t QuvDiagDisplay::ResetQuv(int16_t& ResetData)
{
    (void)ResetData;
    // Polling resumes with the next InitQuv only: no view, no tick switches it on before.
    d->ctx.polling.stop();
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
