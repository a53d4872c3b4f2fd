// Publishing from the operator window: built only where the MQTT library is.
#include <QMetaObject>
#include <QTimer>

#include "hostwindow.h"
#include "mqtt/displaypublisher.h"
#ifdef QUVDIAG_WITH_SPARKPLUG
#include "mqtt/sparkplugpublisher.h"
#endif
#include "mqtt/statepublisher.h"
#include "qt/quvdiagwidget.h"
#include "statusline.h"

namespace quv::host {

#ifdef QUVDIAG_WITH_SPARKPLUG
namespace {

constexpr int kEdgeLookMs = 1000;

}  // namespace
#endif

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
    publishing_ = observer.get();
    // The state as it is now, then after every poll.
    observer->publish(display_->display());
    observe(std::move(observer));
    showPublishing();
#ifdef QUVDIAG_WITH_SPARKPLUG
    // The edge node's connection tells nobody of its changes: looked at once a second, only
    // where there is one.
    if (publishing_->edgeNode()) {
        auto* look = new QTimer(this);
        connect(look, &QTimer::timeout, this, &HostWindow::showPublishing);
        look->start(kEdgeLookMs);
    }
#endif
}

void HostWindow::showPublishing()
{
    if (!publisher_) return;
    // The publisher's reason is the line its log got (English): the operator sees the same
    // words as the journal. The edge node has a connection of its own, told when it fails.
    const mqtt::PublisherStatus s = publisher_->status();
    std::string problem = s.connected ? std::string() : s.problem;
#ifdef QUVDIAG_WITH_SPARKPLUG
    if (const mqtt::SparkplugPublisher* edge = publishing_ ? publishing_->edgeNode() : nullptr; edge && problem.empty()) {
        const mqtt::SparkplugStatus e = edge->status();
        if (!e.connected && !e.problem.empty()) problem = "Sparkplug B: " + e.problem;
    }
#endif
    if (!problem.empty())
        status_->setPublishing(display_->QuvGetDBString("QuvHostPublishingProblem|" + QString::fromStdString(problem)));
    else if (s.connected) status_->setPublishing(text("QuvHostPublishing"));
    else status_->setPublishing(text("QuvHostPublishingConnecting"));
}

}  // namespace quv::host
