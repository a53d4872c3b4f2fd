#pragma once
// What the pieces of the control share: the form, the circuit model, the display's properties
// and private state, the log writer, the host's listener, the user-interface loop, the error
// channel and the row cache of the detail grid. The shell owns one and wires it; the pieces
// take it by reference, so none of them needs the shell.
#include <cstdint>
#include <memory>
#include <string>

#include "control/displayform.h"
#include "control/errorchannel.h"
#include "control/gridcache.h"
#include "control/pollswitch.h"
#include "control/viewtype.h"
#include "diagnosis/diagdata.h"
#include "diagnosis/quvglobal.h"
#include "platform/lazylogger.h"
#include "support/collection.h"
#include "support/guarded.h"

namespace quv {
class cLogger;
class QuvCircuit;
}  // namespace quv
namespace quv::form {
class UiLoop;
}

namespace quv::control {

class DisplayListener;


class DisplayContext {
public:
    // icons and loop must outlive the context.
    DisplayContext(form::UiLoop& loop, elements::IconLoader& icons);
    ~DisplayContext();
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    DisplayForm form;
    form::UiLoop& loop;
    // The poll timer's switch: the only way it is switched on.
    PollSwitch polling{form.Timer1};

    // The circuit model; none before the first InitQuv.
    std::unique_ptr<QuvCircuit> c_QuvCircuit;
    // The model, or failure 91 when there is none (as a call on an unset object).
    QuvCircuit& circuit() const;

    // Host-visible properties without behaviour of their own.
    bool GraphState = false;
    bool bIsRun = false;
    bool bErrProt = false;
    int16_t iRowNr = 0;
    int16_t iColNr = 0;
    int16_t iVScale = 0;
    int16_t iHScale = 0;

    // Private state of the control.
    bool bCircuitBuilt = false;
    bool bNewData = false;
    Collection<QuvNode> cReadData;  // the records of every poll of the timer and of CloseView
    GridCache sGridCache;           // the detail grid's row texts (state and error view)

    // The error list. Reading it after it was released gives a new empty list, which is kept;
    // the list is shared, so a holder sees later entries.
    std::shared_ptr<Collection<std::string>> cErrColl();
    // Replaces the list; nullptr releases it.
    void setcErrColl(std::shared_ptr<Collection<std::string>> list) noexcept { cErrColl_ = std::move(list); }

    int16_t iViewType() const noexcept { return iViewType_; }
    // Writing kViewCircuit also takes the two configuration grids out of the keyboard tab order.
    void setiViewType(int16_t v);

    // The control's log writer, created on first use: any access creates it.
    std::shared_ptr<cLogger> logger();
    void setLogger(std::shared_ptr<cLogger> l) noexcept { logger_.setWriter(std::move(l)); }
    bool hasLogger() const noexcept { return logger_.hasWriter(); }
    // Writes message when logging is on (QuvGlobal().bLogOn); a failing write reaches the caller.
    void log(const std::string& message);
    // A sink for guarded steps that logs through log(), deciding at the time of the failure.
    LogSink logSink();

    // The host's listener; nullptr: events reach no one.
    DisplayListener* listener = nullptr;
    void raiseConfView();
    void raiseStateView();
    void raiseErrView();
    void raiseQuvDiagError();
    void raiseCloseView(int16_t& ViewType);

    ErrorChannel* errorChannel = nullptr;

private:
    std::shared_ptr<Collection<std::string>> cErrColl_;
    LazyLogger logger_{QuvGlobal().bLogOn};
    int16_t iViewType_ = kViewCircuit;
};

}  // namespace quv::control
