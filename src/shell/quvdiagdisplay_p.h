#pragma once
// The inside of QuvDiagDisplay: the context its pieces share and the pieces it owns, in the
// order they are built (each piece after what it works on). The shell's own files and the tests
// and tools that look inside include this; hosts include quvdiagdisplay.h only.
#include <array>
#include <cstdint>
#include <string>

#include "config/configview.h"
#include "control/displaycontext.h"
#include "graph/circuitlayout.h"
#include "platform/clock.h"
#include "shell/quvdiagdisplay.h"
#include "viewport/viewport.h"
#include "views/errorview.h"
#include "views/stateview.h"

namespace quv::shell {

// Not part of the shared library's interface: hosts never see the inside.
class [[gnu::visibility("hidden")]] QuvDiagDisplay::Private {
public:
    Private(form::UiLoop& loop, DisplayServices s);

    DisplayServices services;
    control::DisplayContext ctx;
    graph::CircuitLayout layout{ctx};
    viewport::Viewport viewport{ctx, layout};
    views::StateView stateView{ctx};
    views::ErrorView errorView{ctx};
    config::ConfigView configView{ctx};
    // The poll outcomes (liveness.h): the latest, when the display was started and when a read
    // last succeeded. starts counts InitQuv and ResetQuv calls, so that a tick in whose course
    // the host stopped or restarted the display does not record its read over their outcome.
    uint64_t starts = 0;
    platform::Clock& clock;
    PollOutcome outcome;
    LiveHistory live;
    // Time-out reports heard in the read under way: the k-th is about the k-th node whose
    // number in the image is the time-out marker.
    int32_t timeOutsHeard = 0;
    // What halted the display: the first fatal report's number since polling ran, and for a
    // time-out the node it names ("3 (XSB)"); number 0 while no report halted it.
    struct Halt {
        int32_t number = 0;
        std::string node;
    } halt;
    // What the circuit view's refresh gave each node element (index = node): the input states
    // it set and what they were evaluated from, so that an element whose record is as then
    // keeps them without their being compared.
    struct HeldStates {
        const Collection<bool>* states = nullptr;
        DiagData record{};
        int16_t opModeHDW = 0;
        int16_t customer = 0;
    };
    std::array<HeldStates, 33> heldStates{};
};

// The inside of a display: its context and its pieces.
inline QuvDiagDisplay::Private& internals(QuvDiagDisplay& display) noexcept { return *display.d; }

}  // namespace quv::shell
