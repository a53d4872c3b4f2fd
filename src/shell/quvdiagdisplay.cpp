// Construction, size, destruction, properties, and the host operations that forward to pieces.
#include "shell/quvdiagdisplay_p.h"

#include "diagnosis/quvglobal.h"
#include "elements/icofileloader.h"
#include "form/properties.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "quvdiag_version.h"
#include "control/viewtype.h"
#include "shell/passon_p.h"
#include "support/guarded.h"
#include "support/language.h"

namespace quv::shell {

namespace {

// The configuration names icon files by Windows paths (icon directory + stem + "SM.ICO"), as it
// names every file of the installation; they are checked where the platform maps them.
class InstallationIcons : public elements::IconLoader {
public:
    bool load(const std::string& path) override
    {
        try {
            // Through the platform's reader: a FIFO or an oversized file in an icon's place is
            // refused at once, as a file that is no icon.
            std::string bytes;
            return platform::readFileOrNote(platform::current().locate(path), platform::limits::kIcon, bytes) &&
                   elements::IcoFileLoader::isIco(bytes);
        } catch (...) {
            // A path the platform cannot map (another drive) names no file we can read.
            return false;
        }
    }
};

elements::IconLoader& installationIcons()
{
    static InstallationIcons loader;
    return loader;
}

}  // namespace

QuvDiagDisplay::Private::Private(form::UiLoop& loop, DisplayServices s)
    : services(std::move(s)),
      ctx(loop, services.icons ? *services.icons : installationIcons()),
      clock(services.clock ? *services.clock : platform::realClock())
{
}

QuvDiagDisplay::QuvDiagDisplay(form::UiLoop& loop, DisplayServices services)
    : d(std::make_unique<Private>(loop, std::move(services)))
{
    d->ctx.errorChannel = this;
    d->ctx.bIsRun = false;
    d->ctx.bCircuitBuilt = false;
    keepDesignSize();

    // Node elements fix their lamps at creation from the process-wide switch InitQuv sets.
    d->ctx.form.setGraphStateSource([] { return QuvGlobal().bGraphState; });
    d->ctx.form.setNodeListener(this);

    d->ctx.form.Timer1.setLoop(&loop);
    d->ctx.form.Timer1.tick.connect([this] { Timer1_Timer(); });
    // A double click on a node's tile in the circuit view marks it (as its first click did,
    // when there was one) and opens its state view. A gesture has no caller to pass a failure
    // on to.
    d->ctx.form.doubleClicked.connect([this](form::Element& e) {
        if (d->ctx.iViewType() != control::kViewCircuit || viewport::Viewport::nodeAt(e) < 1) return;
        d->viewport.NodeClick(e);
        tryStep([&] { d->stateView.ShowState(); }, [](const Failure&) {});
    });
    // The state view shows the marked node: a move of the mark shows the new node's rows at
    // once. The error view's rows are the protocol's, not a node's: they stay.
    d->viewport.markMoved.connect([this] {
        if (d->ctx.iViewType() == control::kViewState) d->stateView.showMarkedNode();
    });
    // Whoever sizes the control (the host, a layout of the host's window), it keeps its size.
    d->ctx.form.root().changed.connect([this](std::string_view property) {
        if (property == form::prop::Width || property == form::prop::Height) keepDesignSize();
    });
}

QuvDiagDisplay::~QuvDiagDisplay()
{
    try {
        if (d->ctx.c_QuvCircuit) d->ctx.c_QuvCircuit->DiagInit(-1);
    } catch (...) {
        // Going away: nothing left to report to.
    }
    try {
        d->ctx.log("QuvDiagDisplay logging end");
    } catch (...) {
    }
    // The model's own last lines come before those of the control's writer.
    d->ctx.c_QuvCircuit.reset();
}

void QuvDiagDisplay::setListener(control::DisplayListener* l) noexcept { d->ctx.listener = l; }
control::DisplayListener* QuvDiagDisplay::listener() const noexcept { return d->ctx.listener; }

std::shared_ptr<cLogger> QuvDiagDisplay::logger() { return d->ctx.logger(); }
void QuvDiagDisplay::setLogger(std::shared_ptr<cLogger> l) noexcept { d->ctx.setLogger(std::move(l)); }
bool QuvDiagDisplay::GraphState() const noexcept { return d->ctx.GraphState; }
void QuvDiagDisplay::setGraphState(bool v) noexcept { d->ctx.GraphState = v; }
bool QuvDiagDisplay::bIsRun() const noexcept { return d->ctx.bIsRun; }
void QuvDiagDisplay::setbIsRun(bool v) noexcept
{
    d->ctx.bIsRun = v;
    // Polling runs again: the next fatal report is the one that halts.
    if (v) d->halt = {};
}
bool QuvDiagDisplay::bErrProt() const noexcept { return d->ctx.bErrProt; }
void QuvDiagDisplay::setbErrProt(bool v) noexcept { d->ctx.bErrProt = v; }
int16_t QuvDiagDisplay::iRowNr() const noexcept { return d->ctx.iRowNr; }
void QuvDiagDisplay::setiRowNr(int16_t v) noexcept { d->ctx.iRowNr = v; }
int16_t QuvDiagDisplay::iColNr() const noexcept { return d->ctx.iColNr; }
void QuvDiagDisplay::setiColNr(int16_t v) noexcept { d->ctx.iColNr = v; }
int16_t QuvDiagDisplay::iVScale() const noexcept { return d->ctx.iVScale; }
void QuvDiagDisplay::setiVScale(int16_t v) noexcept { d->ctx.iVScale = v; }
int16_t QuvDiagDisplay::iHScale() const noexcept { return d->ctx.iHScale; }
void QuvDiagDisplay::setiHScale(int16_t v) noexcept { d->ctx.iHScale = v; }
std::shared_ptr<Collection<std::string>> QuvDiagDisplay::cErrColl() { return d->ctx.cErrColl(); }
void QuvDiagDisplay::setcErrColl(std::shared_ptr<Collection<std::string>> list) noexcept { d->ctx.setcErrColl(std::move(list)); }
int16_t QuvDiagDisplay::iViewType() const noexcept { return d->ctx.iViewType(); }
void QuvDiagDisplay::setiViewType(int16_t v) { d->ctx.setiViewType(v); }

control::DisplayContext& QuvDiagDisplay::context() noexcept { return d->ctx; }
const control::DisplayContext& QuvDiagDisplay::context() const noexcept { return d->ctx; }
control::DisplayForm& QuvDiagDisplay::form() noexcept { return d->ctx.form; }
const control::DisplayForm& QuvDiagDisplay::form() const noexcept { return d->ctx.form; }
QuvCircuit* QuvDiagDisplay::circuit() const noexcept { return d->ctx.c_QuvCircuit.get(); }
bool QuvDiagDisplay::bCircuitBuilt() const noexcept { return d->ctx.bCircuitBuilt; }
bool QuvDiagDisplay::bNewData() const noexcept { return d->ctx.bNewData; }

void QuvDiagDisplay::keepDesignSize()
{
    form::Panel& root = d->ctx.form.root();
    root.setWidth(control::DisplayForm::designWidth);
    root.setHeight(control::DisplayForm::designHeight);
}

void QuvDiagDisplay::resize(double width, double height)
{
    form::Panel& root = d->ctx.form.root();
    root.setWidth(width);
    root.setHeight(height);
    keepDesignSize();
}

std::string QuvDiagDisplay::startLogLine()
{
    return "QuvDiagDisplay logging start Version: " + std::to_string(QUVDIAG_VERSION_MAJOR) + "." +
           std::to_string(QUVDIAG_VERSION_MINOR) + "." + std::to_string(QUVDIAG_VERSION_PATCH);
}

std::string QuvDiagDisplay::QuvGetDBString(const std::string& KeyStr)
{
    return passOn([&] { return GetDBString(KeyStr); });
}

// Host operations: they forward to the piece that owns the behaviour.

bool QuvDiagDisplay::SetCircuit()
{
    return passOn([&] { return d->layout.SetCircuit(); });
}

bool QuvDiagDisplay::SetNodeConfig(int16_t NodeNr)
{
    return passOn([&] { return d->layout.SetNodeConfig(NodeNr); });
}

void QuvDiagDisplay::SetNext()
{
    passOn([&] { d->viewport.SetNext(); });
}

void QuvDiagDisplay::SetPrevious()
{
    passOn([&] { d->viewport.SetPrevious(); });
}

void QuvDiagDisplay::SetTop()
{
    passOn([&] { d->viewport.SetTop(); });
}

void QuvDiagDisplay::SetBottom()
{
    passOn([&] { d->viewport.SetBottom(); });
}

void QuvDiagDisplay::Zoom()
{
    passOn([&] { d->viewport.Zoom(); });
}

void QuvDiagDisplay::UnZoom()
{
    passOn([&] { d->viewport.UnZoom(); });
}

// The configuration view.

void QuvDiagDisplay::ShowConf(std::string& SelectGrid)
{
    passOn([&] { d->configView.ShowConf(SelectGrid); });
}

void QuvDiagDisplay::ShowConf()
{
    std::string nothing = "Nothing";
    ShowConf(nothing);
}

void QuvDiagDisplay::ShowState()
{
    passOn([&] { d->stateView.ShowState(); });
}

void QuvDiagDisplay::ShowErr()
{
    passOn([&] { d->errorView.ShowErr(); });
}

void QuvDiagDisplay::SaveConf()
{
    passOn([&] { d->configView.SaveConf(); });
}

const config::SaveOutcome& QuvDiagDisplay::saveOutcome() const noexcept { return d->configView.lastSave(); }

void QuvDiagDisplay::ChangeNode(int16_t& iChange)
{
    passOn([&] { d->configView.ChangeNode(iChange); });
}

bool QuvDiagDisplay::EditNode()
{
    return passOn([&] { return d->configView.EditNode(); });
}

}  // namespace quv::shell
