#include "timelineview.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "history/changehistory.h"

namespace quv::host {

namespace {

constexpr int kLanes = 12;
constexpr int kLabelWidth = 150;
constexpr int kAxisHeight = 20;
const QColor kDropColour(200, 30, 30);
const QColor kNotLiveShade(120, 120, 120, 90);

}  // namespace

TimelineView::TimelineView(const history::ChangeHistory& history, QWidget* parent) : QWidget(parent), history_(history)
{
    // On a small screen the timeline gives way to the list: its lanes grow thin, and their names
    // show in their tooltips while they have no room (namesShown).
    setMinimumHeight(kLanes * 2 + kAxisHeight);
    setObjectName("historyTimeline");
}

void TimelineView::setNode(int node)
{
    if (node_ == node) return;
    node_ = node;
    update();
}

void TimelineView::setSpan(std::chrono::milliseconds span)
{
    span_ = span;
    update();
}

void TimelineView::setInputNames(const QStringList& names)
{
    names_ = names;
    update();
}

std::chrono::system_clock::time_point TimelineView::end() const
{
    // A default time point means no fixed time. The clock is then read at each call, so the end
    // can move slightly within one paint; the clamp in xOf() absorbs that.
    return now_ == std::chrono::system_clock::time_point{} ? std::chrono::system_clock::now() : now_;
}

TimelineView::Lanes TimelineView::lanes() const
{
    const auto to = end();
    const auto from = to - span_;
    Lanes all;
    all.from = from;
    auto& out = all.lane;
    // Before its first event an input is taken as not dropped, the picture as live.
    std::array<bool, kNotLiveLane + 1> on{};
    std::array<std::chrono::system_clock::time_point, kNotLiveLane + 1> since{};
    for (const auto& e : history_.events()) {
        int lane = -1;
        bool value = false;
        if (node_ > 0 && e.node == node_ && e.input >= 1 && e.input <= kLanes) {
            lane = e.input - 1;
            value = e.newValue != 0;
        } else if (e.node == history::kCircuit && e.input == history::kInputLive) {
            lane = kNotLiveLane;
            value = e.newValue == 0;
        }
        if (lane < 0) continue;
        const auto l = static_cast<std::size_t>(lane);
        if (value == on[l]) continue;
        if (value) since[l] = std::max(e.at, from);
        else if (e.at > from) out[l].push_back({since[l], std::min(e.at, to)});
        on[l] = value;
    }
    for (std::size_t l = 0; l < out.size(); ++l)
        if (on[l]) out[l].push_back({since[l], to});
    return all;
}

QRect TimelineView::laneRect(int lane) const
{
    // Whole pixels only: at height 216, lanes are 196 / 12 = 16 high and 4 pixels stay free above
    // the axis.
    const int h = (height() - kAxisHeight) / kLanes;
    return {kLabelWidth, lane * h, width() - kLabelWidth - 4, h};
}

int TimelineView::xOf(std::chrono::system_clock::time_point t, std::chrono::system_clock::time_point from) const
{
    const QRect r = laneRect(0);
    const double f = std::chrono::duration<double>(t - from).count() / std::chrono::duration<double>(span_).count();
    return r.left() + static_cast<int>(std::clamp(f, 0.0, 1.0) * r.width());
}

QRect TimelineView::barOf(const Interval& i, int lane, std::chrono::system_clock::time_point from) const
{
    const QRect r = laneRect(lane);
    const int x1 = xOf(i.from, from);
    // A drop shorter than a pixel is still drawn, one pixel wide.
    const int x2 = std::max(x1 + 1, xOf(i.to, from));
    return {x1, r.top() + 2, x2 - x1, r.height() - 4};
}

QRect TimelineView::notLiveRectOf(const Interval& i, std::chrono::system_clock::time_point from) const
{
    const int top = laneRect(0).top();
    const int bottom = laneRect(kLanes - 1).bottom();
    const int x1 = xOf(i.from, from);
    return {x1, top, std::max(1, xOf(i.to, from) - x1), bottom - top + 1};
}

QList<QRect> TimelineView::bars(int input) const
{
    QList<QRect> out;
    if (node_ <= 0 || input < 1 || input > kLanes) return out;
    const Lanes all = lanes();
    for (const auto& i : all.lane[static_cast<std::size_t>(input - 1)]) out.push_back(barOf(i, input - 1, all.from));
    return out;
}

QList<QRect> TimelineView::notLiveSpans() const
{
    QList<QRect> out;
    const Lanes all = lanes();
    for (const auto& i : all.lane[kNotLiveLane]) out.push_back(notLiveRectOf(i, all.from));
    return out;
}

bool TimelineView::namesShown() const { return laneRect(0).height() >= fontMetrics().height() - 2; }

QString TimelineView::laneName(int lane) const { return lane < names_.size() ? names_[lane] : QString::number(lane + 1); }

bool TimelineView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // A lane's name cut at the label column shows whole in its tooltip.
        auto* help = static_cast<QHelpEvent*>(e);
        const int h = std::max(1, (height() - kAxisHeight) / kLanes);
        const int lane = help->pos().y() / h;
        if (help->pos().x() < kLabelWidth && lane >= 0 && lane < kLanes &&
            (!namesShown() || fontMetrics().horizontalAdvance(laneName(lane)) > kLabelWidth - 8))
            QToolTip::showText(help->globalPos(), laneName(lane), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void TimelineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    for (int lane = 0; lane < kLanes; ++lane) {
        const QRect r = laneRect(lane);
        if (lane % 2) p.fillRect(QRect(0, r.top(), width(), r.height()), palette().alternateBase());
        if (!namesShown()) continue;
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(4, r.top(), kLabelWidth - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(laneName(lane), Qt::ElideRight, kLabelWidth - 8));
    }
    const Lanes all = lanes();
    for (const Interval& i : all.lane[kNotLiveLane]) p.fillRect(notLiveRectOf(i, all.from), kNotLiveShade);
    if (node_ > 0) {
        for (int lane = 0; lane < kLanes; ++lane) {
            // Drops that meet within a pixel are one stroke: a bouncing input over a long span
            // costs the pixels it covers, not its thousands of drops.
            QRect stroke;
            for (const Interval& i : all.lane[static_cast<std::size_t>(lane)]) {
                const QRect b = barOf(i, lane, all.from);
                if (stroke.isValid() && b.left() <= stroke.right() + 1) {
                    stroke.setRight(std::max(stroke.right(), b.right()));
                    continue;
                }
                if (stroke.isValid()) p.fillRect(stroke, kDropColour);
                stroke = b;
            }
            if (stroke.isValid()) p.fillRect(stroke, kDropColour);
        }
    }
    // The axis: the span's start and "now".
    const QRect axis(kLabelWidth, height() - kAxisHeight, width() - kLabelWidth - 4, kAxisHeight);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(axis.topLeft(), axis.topRight());
    p.setPen(palette().color(QPalette::Text));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span_).count();
    const QString start = seconds < 120    ? QStringLiteral("-%1 s").arg(seconds)
                          : seconds < 7200 ? QStringLiteral("-%1 min").arg(seconds / 60)
                                           : QStringLiteral("-%1 h").arg(seconds / 3600);
    p.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, start);
    p.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
}

}  // namespace quv::host
