#include "keynames.h"

#include <cstring>

#include "qt/quvdiagwidget.h"

namespace quv::host {

namespace {

// Qt's own names (context "QShortcut") of the keys the program's shortcuts use, and their keys.
struct KeyName {
    const char* qtName;
    const char* key;
};
constexpr KeyName kKeyNames[] = {
    {"Ctrl", "QuvHostKeyNameCtrl"}, {"Shift", "QuvHostKeyNameShift"}, {"Alt", "QuvHostKeyNameAlt"},
    {"Up", "QuvHostKeyNameUp"},     {"Down", "QuvHostKeyNameDown"},   {"Esc", "QuvHostKeyNameEsc"},
};

}  // namespace

KeyNameTranslator::KeyNameTranslator(qt::QuvDiagWidget& display, QObject* parent) : QTranslator(parent), display_(display) {}

QString KeyNameTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText || std::strcmp(context, "QShortcut") != 0) return {};
    for (const KeyName& k : kKeyNames) {
        if (std::strcmp(sourceText, k.qtName) != 0) continue;
        const QString text = display_.QuvGetDBString(QString::fromLatin1(k.key));
        // A catalogue without the name leaves Qt's own.
        return text == QLatin1String(k.key) ? QString() : text;
    }
    return {};
}

}  // namespace quv::host
