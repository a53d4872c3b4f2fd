#pragma once
// What the status line says after Ctrl+S: that the configuration was saved and where, or why
// not, or that there was nothing to save (the configuration view never opened). The control tells a failed save by an error report (QuvDiagError) or, for a failure of
// its tree, by the operation failing; failure is what the newer of the two said, empty when
// neither came.
#include <QString>
#include <functional>

namespace quv::shell {
class QuvDiagDisplay;
}

namespace quv::host {

// text looks a language key up (with its parameters after "|").
QString saveOutcomeText(const shell::QuvDiagDisplay& display, const QString& failure, const std::function<QString(const QString&)>& text);

}  // namespace quv::host
