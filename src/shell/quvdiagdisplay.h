#pragma once
// The control a host embeds: a diagnosis display of fixed size 7800 x 5850 twips showing the
// safety circuit. This class is the host interface (operations, properties, events to a
// listener) and the control's shell: construction, start-up, the poll cycle, view closing and
// the error channel. The behaviour of the layouts, navigation, views and configuration lives in
// the pieces it owns and forwards to.
//
// Host operations that pass failures on throw quv::Failure; no other exception leaves the
// control. The state of the control and its pieces lives behind a private implementation
// (quvdiagdisplay_p.h), so that hosts see the host interface only and the class keeps its
// layout whatever the form and the pieces hold.
#include <cstdint>
#include <memory>
#include <string>

#include "config/saveoutcome.h"
#include "control/displaylistener.h"
#include "control/errorchannel.h"
#include "shell/liveness.h"
#include "diagnosis/polloutcome.h"
#include "diagnosis/quvcircuit.h"
#include "elements/nodelistener.h"
#include "support/collection.h"
#include "support/guarded.h"

namespace quv {
class cLogger;
}
namespace quv::elements {
class IconLoader;
}
namespace quv::form {
class UiLoop;
}
namespace quv::platform {
class Clock;
}
namespace quv::control {
class DisplayContext;
class DisplayForm;
}

namespace quv::shell {

// What the control takes from outside; the defaults are the production ones.
struct DisplayServices {
    // Every model InitQuv builds gets these: the driver, the sleeper, the simulation file.
    CircuitServices circuit;
    // Checks the node elements' icon files; nullptr: the ICO file check of the file a Windows
    // path names in the installation (native paths pass unchanged). Must outlive the control.
    elements::IconLoader* icons = nullptr;
    // Stamps the poll outcomes; nullptr: the system's clocks. Must outlive the control.
    platform::Clock* clock = nullptr;
};

class QuvDiagDisplay : public control::ErrorChannel, private QuvCircuitListener, private elements::NodeListener {
public:
    // loop delivers the poll timer's ticks; it must outlive the control.
    explicit QuvDiagDisplay(form::UiLoop& loop, DisplayServices services = {});
    // Shuts the model's driver down and writes the last log line; never throws.
    ~QuvDiagDisplay() override;
    QuvDiagDisplay(const QuvDiagDisplay&) = delete;
    QuvDiagDisplay& operator=(const QuvDiagDisplay&) = delete;

    // The host's event handlers; nullptr: events reach no one. The listener must outlive the
    // control or be removed first.
    void setListener(control::DisplayListener* l) noexcept;
    control::DisplayListener* listener() const noexcept;

    // --- Host operations ---------------------------------------------------------------------

    // Starts (or restarts) the display, from the driver or, with SimData, from the simulation
    // file. Never fails towards the host: failing steps are logged and skipped.
    void InitQuv(bool SimData);
    // Stops polling and shuts the driver down. The argument is not used. Result: the node count
    // the driver then reports, or the negated number of the failure. Until the next InitQuv
    // that starts the driver, nothing switches polling on again and nothing reads the driver.
    int16_t ResetQuv(int16_t& ResetData);
    // The language text of KeyStr (parameters may follow a "|"). Failures reach the host.
    std::string QuvGetDBString(const std::string& KeyStr);

    bool SetCircuit();
    bool SetNodeConfig(int16_t NodeNr);
    void SetNext();
    void SetPrevious();
    void SetTop();
    void SetBottom();
    void Zoom();
    void UnZoom();
    // SelectGrid is optional; without it the view opens as with "Nothing".
    void ShowConf(std::string& SelectGrid);
    void ShowConf();
    void ShowState();
    void ShowErr();
    void SaveConf();
    // What the last SaveConf did: saved or not, the native path of the file, why not (the same
    // whether SaveConf returned or passed a failure on). For the host's status line:
    // config::saveOutcomeText gives the line in the display's language.
    const config::SaveOutcome& saveOutcome() const noexcept;
    // Moves the selection of the configuration tree (1 up, -1 down); the result is always empty.
    void ChangeNode(int16_t& iChange);
    bool EditNode();
    // Returns to the circuit view and tells the host (event CloseView with the view type); when
    // the host's handler set iViewType to kViewCircuit, the circuit view is polled and refreshed at once
    // (after ResetQuv refreshed only, from the last read).
    void CloseView();

    // --- Host properties ---------------------------------------------------------------------

    // The control's log writer; any access creates it. The host may replace it.
    std::shared_ptr<cLogger> logger();
    void setLogger(std::shared_ptr<cLogger> l) noexcept;
    // Copied into the node elements' switch (bGraphState) by the next InitQuv only.
    bool GraphState() const noexcept;
    void setGraphState(bool v) noexcept;
    bool bIsRun() const noexcept;
    void setbIsRun(bool v) noexcept;
    bool bErrProt() const noexcept;
    void setbErrProt(bool v) noexcept;
    int16_t iRowNr() const noexcept;
    void setiRowNr(int16_t v) noexcept;
    int16_t iColNr() const noexcept;
    void setiColNr(int16_t v) noexcept;
    // Kept for the host; the control does not use them.
    int16_t iVScale() const noexcept;
    void setiVScale(int16_t v) noexcept;
    int16_t iHScale() const noexcept;
    void setiHScale(int16_t v) noexcept;
    // The error list; after it was released (by InitQuv) a read gives a new empty one.
    std::shared_ptr<Collection<std::string>> cErrColl();
    void setcErrColl(std::shared_ptr<Collection<std::string>> list) noexcept;
    int16_t iViewType() const noexcept;
    // Writing 0 also takes grdGlobal and grdNode out of the keyboard tab order.
    void setiViewType(int16_t v);

    // --- Lifecycle hooks ---------------------------------------------------------------------

    // The host gives the control a size; the control keeps its own.
    void resize(double width, double height);

    // --- Error channel -----------------------------------------------------------------------

    // The model's error reports (QuvClassError), and InitQuv's report of a failed start-up.
    void c_QuvCircuit_QuvClassError(int16_t& ErrNo, int16_t& Index) override;
    // The node elements' error reports (SendError), and the configuration saving's.
    void QuvDiagNode_SendError(int16_t& Index, int16_t& ErrNr) override;

    // --- For renderers, tools and tests ------------------------------------------------------

    // The form a renderer draws and feeds input into, and the context the pieces share. The
    // pieces themselves are reached through quvdiagdisplay_p.h.
    control::DisplayContext& context() noexcept;
    const control::DisplayContext& context() const noexcept;
    control::DisplayForm& form() noexcept;
    const control::DisplayForm& form() const noexcept;
    // The model; nullptr before the first InitQuv.
    QuvCircuit* circuit() const noexcept;
    bool bCircuitBuilt() const noexcept;
    bool bNewData() const noexcept;

    // --- Liveness ----------------------------------------------------------------------------

    // What the latest poll did with its source (class NotStarted before the first InitQuv).
    // Kept beside the poll's results; it changes no result, event or record of the poll.
    const PollOutcome& pollOutcome() const noexcept;
    // Whether the picture is live now, judged from the poll outcomes alone (shell/liveness.h).
    LiveState liveState() const;

    class Private;

    // "QuvDiagDisplay logging start Version: " and the build's major.minor.patch.
    static std::string startLogLine();

private:
    // QuvCircuitListener
    void QuvClassError(int16_t& ErrNo, int16_t& Index) override { c_QuvCircuit_QuvClassError(ErrNo, Index); }
    // elements::NodeListener
    void SendError(elements::QuvDiagNode& node, int16_t& ErrNr) override;
    void NewRobot(elements::QuvDiagNode& node, std::string& strRobo) override;

    // Logs like the context's sink but drops a failing write: for operations that never fail
    // towards the host.
    LogSink quietSink();
    void keepDesignSize();
    void Timer1_Timer();
    void legendCaptions();
    // Loads the twelve state lamps; true when this call made all of them.
    bool createStateLeds();
    void startupFailed();
    // The k-th node of the read under way that answered with the time-out marker, named by the
    // number its tile shows and the tile's short label: "3 (XSB)", "3" without a label; empty
    // when there is no such node. Never throws.
    std::string timedOutNode(int32_t k) const;
    // A read of the shell (tick, CloseView) into cReadData.
    int16_t readCircuit();
    // Records the outcome of a halted display, naming what halted it.
    void recordHalted();
    // Records the outcome of a poll (or of a stop) and tells the listener when its class
    // changed; never throws.
    void recordOutcome(PollOutcomeClass outcome, int16_t result = -1, int32_t failureNumber = 0,
                       uint8_t protocolCode = 0, std::string subject = {});
    void recordRead(int16_t rc);
    // Adopts the records of a changed read and refreshes the open view; every step is guarded.
    void DataChange();
    void refreshCircuitView();
    void refreshStateView();
    void refreshErrorView();

    friend Private& internals(QuvDiagDisplay& display) noexcept;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::shell
