// InitQuv: start-up of the display, from the logging switch to the first CloseView event.
#include "control/viewtype.h"
#include "diagnosis/circuitstartup.h"
#include "diagnosis/quvglobal.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/basic.h"
#include "support/language.h"
#include "support/text.h"

namespace quv::shell {

namespace {

constexpr const char* kInitLabel = " QuvDisplayOCX.InitQuv :";
constexpr int16_t kLedCount = 12;
constexpr double kLedSpacing = 240;
constexpr std::string_view kKeyPrefix = "QUVDIAG";

}  // namespace

void QuvDiagDisplay::InitQuv(bool SimData)
{
    QuvGlobal().bGraphState = d->ctx.GraphState;
    // The file decides once per start; the control never creates it before deciding.
    try {
        if (CircuitStartup::switchLoggingOn()) d->ctx.log(startLogLine());
    } catch (...) {
        // The logging switch never stops a start.
    }

    // From here every step is guarded. InitQuv never fails towards the host, so even a log
    // write that fails inside a guard is dropped rather than passed on.
    const LogSink sink = quietSink();
    const auto step = [&](auto&& f) { return guardedStep(kInitLabel, sink, f); };

    // A new start: liveness is judged from this start's polls only.
    ++d->starts;
    d->live = {d->clock.steadyNow(), std::nullopt};
    d->halt = {};
    d->timeOutsHeard = 0;
    recordOutcome(PollOutcomeClass::NotStarted);

    legendCaptions();

    step([&] { d->ctx.setcErrColl(nullptr); });
    step([&] {
        // The node elements stay, the mark does not: the new model has none until it marks one,
        // so the tile of the old mark loses its highlight (else two tiles look marked).
        if (!d->ctx.c_QuvCircuit) return;
        auto& nodes = d->ctx.form.QuvDiagNode;
        const int16_t marked = d->ctx.c_QuvCircuit->iMarkedNode;
        if (marked >= 1 && nodes.Exists(marked)) nodes(marked).setbMarked(false);
    });
    step([&] {
        if (!d->ctx.c_QuvCircuit) return;
        d->ctx.c_QuvCircuit->cNodes.Clear();
        d->ctx.c_QuvCircuit.reset();
    });
    // The model's own start, each step guarded as ours. No construction listener: what its
    // construction reports (a missing installation directory) reaches no one.
    CircuitStartup startup(d->ctx.c_QuvCircuit, d->services.circuit, SimData,
                           [&](CircuitStartup::Step, const std::function<void()>& f) { return step(f); });
    const std::optional<bool> started = startup.begin(static_cast<QuvCircuitListener*>(this));
    // Without a model there is nothing to start and nothing to report about it.
    if (!started) {
        recordOutcome(PollOutcomeClass::PollingStopped);
        return;
    }
    if (!*started) {
        startupFailed();
        return;
    }

    step([&] { d->ctx.polling.start(); });
    const bool haveNodes = startup.finish();
    int16_t k = 0;
    // Every new model reads the configuration, also when the graph stays: layouts and node
    // settings made after a restart take their colours, icons and labels from it.
    if (haveNodes) step([&] { d->ctx.circuit().ReadConfDat(); });
    // Once laid out, the graph stays, also for a different node count.
    if (haveNodes && !d->ctx.bCircuitBuilt) {
        step([&] {
            d->ctx.bCircuitBuilt = d->ctx.circuit().cNodes.Count() > graph::CircuitLayout::kLargeViewNodes ? d->layout.SetCircuitCompact() : SetCircuit();
        });
        // Tells the host that this start made the lamps. A start that lays out again after a
        // layout that failed finds them loaded already: it made none, and says so.
        if (createStateLeds()) k = control::kStartupLedsCreated;
    }
    step([&] { d->ctx.setiViewType(control::kViewCircuit); });
    // Only now: ticks that arrived while the layout let events run found polling off.
    // A fatal report of this start's first poll halted nothing that lasts.
    step([&] {
        d->ctx.bIsRun = true;
        d->halt = {};
    });
    step([&] { d->viewport.MarkNode(1); });
    step([&] {
        int16_t viewType = static_cast<int16_t>(control::kStartupBase + k);
        d->ctx.raiseCloseView(viewType);
    });
}

LogSink QuvDiagDisplay::quietSink()
{
    return [this](const std::string& line) {
        try {
            d->ctx.log(line);
        } catch (...) {
        }
    };
}

void QuvDiagDisplay::legendCaptions()
{
    const LogSink sink = quietSink();
    const auto translate = [&](form::Label& label) {
        guardedStep(kInitLabel, sink, [&] {
            const std::string caption = label.Caption();
            const std::string text = QuvGetDBString(caption);
            if (text != caption) label.setCaption(text);
            // No text for the key: show the key without its "QuvDiag".
            else if (startsWithIgnoreCase(text, kKeyPrefix)) label.setCaption(text.substr(kKeyPrefix.size()));
        });
    };
    for (form::Label& l : d->ctx.form.lblGraphDesc) translate(l);
    for (form::Label& l : d->ctx.form.lblStateDesc) translate(l);
}

bool QuvDiagDisplay::createStateLeds()
{
    const LogSink sink = quietSink();
    auto& leds = d->ctx.form.shpErrLed;
    bool all = true;
    for (int16_t i = 1; i <= kLedCount; ++i) {
        all = guardedStep(kInitLabel, sink, [&] {
            form::Shape& led = leds.Load(i);
            // Lamp 1 lies exactly on the template; the others follow downwards.
            led.setTop(leds(0).Top() + (i - 1) * kLedSpacing);
        }) && all;
    }
    return all;
}

void QuvDiagDisplay::startupFailed()
{
    const LogSink sink = quietSink();
    const auto reportInitOk = [&] {
        guardedStep(kInitLabel, sink, [&] {
            int16_t ErrNo = d->ctx.circuit().iInitOk;
            int16_t Index = -1;
            c_QuvCircuit_QuvClassError(ErrNo, Index);
        });
    };
    // The timer stays off and bIsRun keeps its value. A driver helper that could not run is
    // the reason the start failed: the picture says so instead of only that polling stopped.
    std::string subject;
    int32_t number = 0;
    guardedStep(kInitLabel, sink, [&] {
        const ReadFailure& why = d->ctx.circuit().lastReadFailure();
        if (why.number != errDriverHelperLost) return;
        number = why.number;
        subject = why.subject;
    });
    recordOutcome(PollOutcomeClass::PollingStopped, -1, number, 0, std::move(subject));
    // Only a protocol the error view can show (codes 1 to 32) opens it on the host's side. A code
    // of 0 is no protocol: bErrProt may still be true from an earlier report, but CloseView(10000)
    // with an empty list would read as a good start, so the failure goes to the error channel as
    // when no protocol was reported. Codes above 32 go there too.
    const uint8_t code = QuvGlobal().ErrProt[0];
    if (!d->ctx.bErrProt || code < 1 || code > control::kStartupMaxProtocolCode) {
        reportInitOk();
        return;
    }
    // A protocol the error view can show: open it on the host's side.
    guardedStep(kInitLabel, sink, [&] { d->ctx.setiViewType(control::kViewError); });
    guardedStep(kInitLabel, sink, [&] {
        int16_t viewType = static_cast<int16_t>(control::kStartupBase + code);
        d->ctx.raiseCloseView(viewType);
    });
}

}  // namespace quv::shell
