// Publishing from the operator window: built only where the MQTT library is.
#include <QMetaObject>

#include "hostwindow.h"
#include "mqtt/displaypublisher.h"
#include "mqtt/statepublisher.h"
#include "qt/quvdiagwidget.h"
#include "statusline.h"

namespace quv::host {

void HostWindow::publishTo(std::unique_ptr<mqtt::StatePublisher> publisher)
{
    if (publisher) publishTo(std::make_unique<mqtt::DisplayPublisher>(std::move(publisher)));
}

void HostWindow::publishTo(std::unique_ptr<mqtt::DisplayPublisher> observer)
{
    if (!observer) return;
    observer->followFirstOut(&display_->firstOutObserver());
    // The connection changes on the network's time, on the publisher's thread: the status line
    // hears of each change on this one. The publisher goes before this window (~HostWindow).
    observer->publisher().setStatusChanged([this] { QMetaObject::invokeMethod(this, [this] { showPublishing(); }, Qt::QueuedConnection); });
    publisher_ = &observer->publisher();
    // The state as it is now, then after every poll.
    observer->publish(display_->display());
    observe(std::move(observer));
    showPublishing();
}

void HostWindow::showPublishing()
{
    if (!publisher_) return;
    // The publisher's reason is the line its log got (English): the operator sees the same
    // words as the journal.
    const mqtt::PublisherStatus s = publisher_->status();
    if (s.connected) status_->setPublishing(text("QuvHostPublishing"));
    else if (!s.problem.empty())
        status_->setPublishing(display_->QuvGetDBString("QuvHostPublishingProblem|" + QString::fromStdString(s.problem)));
    else status_->setPublishing(text("QuvHostPublishingConnecting"));
}

}  // namespace quv::host
