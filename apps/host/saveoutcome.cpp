#include "saveoutcome.h"

#include <QDateTime>

#include "control/displayform.h"
#include "diagnosis/quvcircuit.h"
#include "platform/platform.h"
#include "shell/quvdiagdisplay.h"

namespace quv::host {

namespace {

// The configuration file as this computer names it; its Windows name when it maps to nothing.
QString fileOf(const shell::QuvDiagDisplay& display)
{
    const QuvCircuit* c = display.circuit();
    if (!c) return {};
    try {
        return QString::fromStdString(platform::current().mapPath(c->sIniFile()).string());
    } catch (...) {
        return QString::fromStdString(c->sIniFile());
    }
}

}  // namespace

QString saveOutcomeText(const shell::QuvDiagDisplay& display, const QString& failure, const std::function<QString(const QString&)>& text)
{
    const QString at = QDateTime::currentDateTime().toString("HH:mm:ss") + "  ";
    if (!failure.isEmpty()) return at + text("QuvHostNotSaved|" + failure);
    // The save writes the entries of the configuration tree: none before the view was opened.
    if (display.form().trvConfQuv.Count() == 0) return at + text("QuvHostNothingToSave");
    return at + text("QuvHostSaved|" + fileOf(display));
}

}  // namespace quv::host
