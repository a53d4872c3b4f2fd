/*
 * Supplies display texts when languageLibrary() has none, using the current platform settings, and
 * logs either outcome through Qt.
 */
#include "qt/defaultlanguage.h"

#include <QString>
#include <QtDebug>

#include "platform/platform.h"
#include "support/failure.h"
#include "support/language.h"

namespace quv::qt {

void installDefaultLanguage()
{
    // Returning here keeps the host's choice and leaves the platform settings unread.
    if (languageLibrary()) return;
    const platform::PlatformSettings& settings = platform::current().settings();
    try {
        platform::installLanguage(settings);
    } catch (const Failure& f) {
        qWarning().noquote() << "QuvDiag: no language is installed, and the default cannot be:"
                             << QString::fromStdString(f.description());
        // Rethrows the same Failure, so the line below logs success only; other exception types
        // pass through without the warning.
        throw;
    }
    qInfo().noquote() << "QuvDiag: no language was installed; using" << QString::fromStdString(settings.language) << "from"
                      << QString::fromStdString(settings.catalogues.string());
}

}  // namespace quv::qt
