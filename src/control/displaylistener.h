#pragma once
// The events of the control to its host, raised synchronously on the control's thread. The host
// may call back into the control from a handler; CloseView relies on that: the host sets the
// control's iViewType before it returns.
//
// Declared here rather than with the host interface in shell/ because the pieces below the
// shell (views, configuration) raise these events themselves.
#include <cstdint>

#include "diagnosis/polloutcome.h"

namespace quv::control {

class DisplayListener {
public:
    virtual ~DisplayListener() = default;

    // The configuration view (1) opened.
    virtual void ConfView() {}
    // The state view (2) opened.
    virtual void StateView() {}
    // The error view (3) opened.
    virtual void ErrView() {}
    // Entries were added to the error list (cErrColl), or a layout failed.
    virtual void QuvDiagError() {}
    // A view closed (ViewType = the view type then), or start-up finished (kStartupBase + a
    // code, see viewtype.h).
    // The argument is the host's to change, but the control reads iViewType afterwards, not it.
    virtual void CloseView(int16_t& ViewType) { (void)ViewType; }
    // The class of the poll's outcome changed (a read failed after good ones, polling stopped,
    // a good read came back, ...). Raised after the tick's own work and events; the control
    // drops a failure of the handler, since the tick comes from the event loop.
    virtual void PollOutcomeChanged(const PollOutcome& outcome) { (void)outcome; }
};

}  // namespace quv::control
