// Publishing from the operator window: built only where the MQTT library is.
#include <QTimer>

#include "hostwindow.h"
#include "mqtt/displaypublisher.h"
#include "mqtt/statepublisher.h"
#include "qt/quvdiagwidget.h"
#include "statusline.h"

namespace quv::host {

namespace {

// How often the status line looks at the publisher's connection: it changes on the network's
// time, not the poll's.
constexpr int kConnectionLookMs = 500;

}  // namespace

void HostWindow::publishTo(std::unique_ptr<mqtt::StatePublisher> publisher)
{
    if (!publisher) return;
    auto observer = std::make_unique<mqtt::DisplayPublisher>(std::move(publisher));
    publisher_ = &observer->publisher();
    // The state as it is now, then after every poll.
    observer->publish(display_->display());
    observe(std::move(observer));
    showPublishing();
    auto* look = new QTimer(this);
    connect(look, &QTimer::timeout, this, &HostWindow::showPublishing);
    look->start(kConnectionLookMs);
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
