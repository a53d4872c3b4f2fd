/*
 * Serves the control's pieces with the circuit model, the error list, the view type, logging and
 * the host's events. The model has to be set before circuit() is used, while the error list comes
 * into being on first access. Each raise function passes its event to the host's listener when one
 * is set and otherwise does nothing.
 */
#include "control/displaycontext.h"

#include "control/displaylistener.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "platform/logger.h"
#include "support/failure.h"

namespace quv::control {

DisplayContext::DisplayContext(form::UiLoop& uiLoop, elements::IconLoader& icons) : form(icons), loop(uiLoop) {}

// Out of line: QuvCircuit and cLogger are complete only here.
DisplayContext::~DisplayContext() = default;

QuvCircuit& DisplayContext::circuit() const
{
    if (!c_QuvCircuit) throw Failure(errObjectNotSet);
    return *c_QuvCircuit;
}

std::shared_ptr<Collection<std::string>> DisplayContext::cErrColl()
{
    if (!cErrColl_) cErrColl_ = std::make_shared<Collection<std::string>>();
    return cErrColl_;
}

void DisplayContext::setiViewType(int16_t v)
{
    iViewType_ = v;
    if (v == kViewCircuit) {
        form.grdGlobal.setTabStop(false);
        form.grdNode.setTabStop(false);
    }
}

std::shared_ptr<cLogger> DisplayContext::logger() { return logger_.writer(); }

void DisplayContext::log(const std::string& message) { logger_.Log(message); }

LogSink DisplayContext::logSink()
{
    // The sink captures this context, so it must not be called once the context is gone.
    return [this](const std::string& line) { log(line); };
}

void DisplayContext::raiseConfView()
{
    if (listener) listener->ConfView();
}

void DisplayContext::raiseStateView()
{
    if (listener) listener->StateView();
}

void DisplayContext::raiseErrView()
{
    if (listener) listener->ErrView();
}

void DisplayContext::raiseQuvDiagError()
{
    if (listener) listener->QuvDiagError();
}

void DisplayContext::raiseCloseView(int16_t& ViewType)
{
    // Without a listener ViewType keeps the caller's value.
    if (listener) listener->CloseView(ViewType);
}

}  // namespace quv::control
