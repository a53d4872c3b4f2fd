/*
 * Builds the Help as one HTML string: a table row for each action that has a shortcut, then the
 * rows of kGestures, then the version in a paragraph below the table. Action texts are shown
 * without their mnemonic; the rest goes through the caller's lookup.
 */
#include "helptext.h"

#include <QAction>

#include "quvdiag_version.h"

namespace quv::host {

namespace {

// The control's keys and gestures, and what each does: language keys of both.
constexpr const char* kGestures[][2] = {
    {"QuvHostKeyArrows", "QuvHostKeyArrowsWhat"},
    {"QuvHostKeyTab", "QuvHostKeyTabWhat"},
    {"QuvHostKeyEnterCircuit", "QuvHostKeyEnterCircuitWhat"},
    {"QuvHostKeyEscView", "QuvHostKeyEscViewWhat"},
    {"QuvHostKeyEnterEsc", "QuvHostKeyEnterEscWhat"},
    {"QuvHostGestureClick", "QuvHostGestureClickWhat"},
    {"QuvHostGestureDoubleClick", "QuvHostGestureDoubleClickWhat"},
    {"QuvHostGestureWheel", "QuvHostGestureWheelWhat"},
};

}  // namespace

QString withoutMnemonic(QString s) { return s.remove('&'); }

QString keysAndGestures(const QList<QAction*>& actions, const std::function<QString(const char*)>& text)
{
    QString rows;
    // Both cells are escaped, since a shortcut or text holding < or & would otherwise be read as
    // markup.
    const auto row = [&rows](const QString& key, const QString& what) {
        rows += "<tr><td><b>" + key.toHtmlEscaped() + "</b></td><td>" + what.toHtmlEscaped() + "</td></tr>";
    };
    for (QAction* a : actions)
        if (!a->shortcut().isEmpty()) row(a->shortcut().toString(QKeySequence::NativeText), withoutMnemonic(a->text()));
    for (const auto& g : kGestures) row(text(g[0]), text(g[1]));
    // The version follows the key after a '|'. The UTF-8 bytes live only until this statement
    // ends, so the lookup must not keep the pointer.
    const QString version = text((QStringLiteral("QuvHostVersion|") + QUVDIAG_VERSION_STRING).toUtf8().constData());
    return "<table cellspacing=\"4\">" + rows + "</table><p>" + version.toHtmlEscaped() + "</p>";
}

}  // namespace quv::host
