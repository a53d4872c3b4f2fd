// Publishing from the operator window: built only where the MQTT library is.
#include "hostwindow.h"
#include "mqtt/displaypublisher.h"
#include "mqtt/statepublisher.h"
#include "qt/quvdiagwidget.h"

namespace quv::host {

void HostWindow::publishTo(std::unique_ptr<mqtt::StatePublisher> publisher)
{
    if (!publisher) return;
    auto observer = std::make_unique<mqtt::DisplayPublisher>(std::move(publisher));
    publisher_ = &observer->publisher();
    // The state as it is now, then after every poll.
    observer->publish(display_->display());
    observe(std::move(observer));
}

}  // namespace quv::host
