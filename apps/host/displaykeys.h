#pragma once
// The keys an operator expects of the display beside the control's own: Enter on the marked
// tile opens its state view, and Escape leaves a detail view as F4 does. Both only while the
// display has the keyboard, and neither while a value is being edited (the editor has its own
// Enter and Escape then). Every other key goes on to the control unchanged.
#include <QObject>
#include <functional>

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::host {

class DisplayKeys : public QObject {
    Q_OBJECT
public:
    // Watches display's keys; back is what F4 does.
    DisplayKeys(qt::QuvDiagWidget& display, std::function<void()> back);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    qt::QuvDiagWidget& display_;
    std::function<void()> back_;
};

}  // namespace quv::host
