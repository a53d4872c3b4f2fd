#pragma once
// The names of keys as menus, soft keys and the Help show them ("Ctrl+S" is "Strg+S" in
// German), from the control's language catalogues like every other text of the program: Qt
// asks its translators for the names of modifiers and keys, and this one answers from them.
#include <QTranslator>

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::host {

class KeyNameTranslator : public QTranslator {
public:
    // Looks the names up through display's language lookup; display must outlive it.
    explicit KeyNameTranslator(qt::QuvDiagWidget& display, QObject* parent = nullptr);

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr, int n = -1) const override;

private:
    qt::QuvDiagWidget& display_;
};

}  // namespace quv::host
