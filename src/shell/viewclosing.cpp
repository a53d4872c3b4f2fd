// CloseView: back from a detail view to the circuit view, with the host deciding the view type.
#include "control/viewtype.h"
#include "diagnosis/quvcircuit.h"
#include "shell/passon_p.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/guarded.h"

namespace quv::shell {

void QuvDiagDisplay::CloseView()
{
    control::DisplayForm& f = d->ctx.form;
    // Unguarded: a failure here ends CloseView and reaches the host.
    passOn([&] {
        f.grdGlobal.setTabStop(false);
        f.grdNode.setTabStop(false);
        f.trvConfQuv.setTabStop(false);
        f.restoreCircuitView();
    });

    std::string description;
    tryStep(
        [&] {
            int16_t viewType = d->ctx.iViewType();
            d->ctx.raiseCloseView(viewType);
            // The host's handler has set the view type it wants; the argument is not read back.
            if (d->ctx.iViewType() == control::kViewCircuit) {
                // A display stopped by ResetQuv reads nothing until the next InitQuv: the
                // circuit view shows the records of the last read.
                if (!d->ctx.polling.stopped()) recordRead(readCircuit());
                d->ctx.bNewData = true;
                DataChange();
            }
        },
        [&](const Failure& fail) { description = fail.description(); });
    // Logged whether or not all went well, with an empty description then.
    passOn([&] { d->ctx.log(" QuvDisplayOCX.CloseView" + description); });
}

}  // namespace quv::shell
