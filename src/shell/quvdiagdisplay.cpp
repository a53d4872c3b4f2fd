// Construction, size, destruction, properties, and the host operations that forward to pieces.
#include "shell/quvdiagdisplay.h"

#include "diagnosis/quvglobal.h"
#include "elements/icofileloader.h"
#include "form/properties.h"
#include "platform/platform.h"
#include "quvdiag_version.h"
#include "shell/passon_p.h"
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
            return elements::defaultIconLoader().load(platform::current().mapPath(path).string());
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

QuvDiagDisplay::QuvDiagDisplay(form::UiLoop& loop, DisplayServices services)
    : services_(std::move(services)), ctx_(loop, services_.icons ? *services_.icons : installationIcons())
{
    ctx_.errorChannel = this;
    ctx_.bIsRun = false;
    ctx_.bCircuitBuilt = false;
    keepDesignSize();

    // Node elements fix their lamps at creation from the process-wide switch InitQuv sets.
    ctx_.form.setGraphStateSource([] { return QuvGlobal().bGraphState; });
    ctx_.form.setNodeListener(this);

    ctx_.form.Timer1.setLoop(&loop);
    ctx_.form.Timer1.tick.connect([this] { Timer1_Timer(); });
    // Whoever sizes the control (the host, a layout of the host's window), it keeps its size.
    ctx_.form.root().changed.connect([this](std::string_view property) {
        if (property == form::prop::Width || property == form::prop::Height) keepDesignSize();
    });
}

QuvDiagDisplay::~QuvDiagDisplay()
{
    try {
        if (ctx_.c_QuvCircuit) ctx_.c_QuvCircuit->DiagInit(-1);
    } catch (...) {
        // Going away: nothing left to report to.
    }
    try {
        ctx_.log("QuvDiagDisplay logging end");
    } catch (...) {
    }
    // The model's own last lines come before those of the control's writer.
    ctx_.c_QuvCircuit.reset();
}

void QuvDiagDisplay::keepDesignSize()
{
    form::Panel& root = ctx_.form.root();
    root.setWidth(control::DisplayForm::designWidth);
    root.setHeight(control::DisplayForm::designHeight);
}

void QuvDiagDisplay::resize(double width, double height)
{
    form::Panel& root = ctx_.form.root();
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

// Host operations: they forward to the piece that owns the behaviour, or to its seam while the
// piece is still to come.

bool QuvDiagDisplay::SetCircuit()
{
    return passOn([&] { return layout_.SetCircuit(); });
}

bool QuvDiagDisplay::SetNodeConfig(int16_t NodeNr)
{
    return passOn([&] { return layout_.SetNodeConfig(NodeNr); });
}

void QuvDiagDisplay::SetNext()
{
    passOn([&] { viewport_.SetNext(); });
}

void QuvDiagDisplay::SetPrevious()
{
    passOn([&] { viewport_.SetPrevious(); });
}

void QuvDiagDisplay::SetTop()
{
    passOn([&] { viewport_.SetTop(); });
}

void QuvDiagDisplay::SetBottom()
{
    passOn([&] { viewport_.SetBottom(); });
}

void QuvDiagDisplay::Zoom()
{
    passOn([&] { viewport_.Zoom(); });
}

void QuvDiagDisplay::UnZoom()
{
    passOn([&] { viewport_.UnZoom(); });
}

void QuvDiagDisplay::ShowConf(std::string& SelectGrid)
{
    passOn([&] { ctx_.seams.ShowConf(SelectGrid); });
}

void QuvDiagDisplay::ShowConf()
{
    std::string nothing = "Nothing";
    ShowConf(nothing);
}

void QuvDiagDisplay::ShowState()
{
    passOn([&] { stateView_.ShowState(); });
}

void QuvDiagDisplay::ShowErr()
{
    passOn([&] { errorView_.ShowErr(); });
}

void QuvDiagDisplay::SaveConf()
{
    passOn([&] { ctx_.seams.SaveConf(); });
}

void QuvDiagDisplay::ChangeNode(int16_t& iChange)
{
    passOn([&] { ctx_.seams.ChangeNode(iChange); });
}

bool QuvDiagDisplay::EditNode()
{
    return passOn([&] { return ctx_.seams.EditNode(); });
}

}  // namespace quv::shell
