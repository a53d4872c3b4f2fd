/*
 * Turns the recorded change events of one node into bars on a time axis. On each paint, bars() and
 * notLiveSpans() ask intervals() for the stretches of time to show and xOf() maps their ends to
 * pixels, so no result is kept between paints. The setters only store a value and request a
 * repaint. The history is held by reference and must outlive the widget.
 */
#include "timelineview.h"

#include <QPaintEvent>
#include <QPainter>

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
    setMinimumHeight(kLanes * 12 + kAxisHeight);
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

// Replays the events in stored order, which must be by time, and emits a stretch whenever the
// wanted value ends. With a 10 minute span, a change to 1 twelve minutes ago and back to 0 four
// minutes ago gives one interval, from -10 to -4 minutes.
QList<TimelineView::Interval> TimelineView::intervals(int node, int input, bool whenOne) const
{
    const auto to = end();
    const auto from = to - span_;
    QList<Interval> out;
    bool on = false;  // before the first event the input is taken as it was not yet dropped
    std::chrono::system_clock::time_point since = from;
    for (const auto& e : history_.events()) {
        if (e.node != node || e.input != input) continue;
        const bool value = (e.newValue != 0) == whenOne;
        // A repeated value must not restart the stretch, or its beginning would be lost.
        if (value == on) continue;
        if (value) {
            since = std::max(e.at, from);
        } else if (e.at > from) {
            out.push_back({since, std::min(e.at, to)});
        }
        // Also needed for a stretch that ended before the span: it is not emitted, but the state
        // must still follow it.
        on = value;
    }
    // A stretch still open reaches to the end of the span.
    if (on) out.push_back({since, to});
    return out;
}

QRect TimelineView::laneRect(int lane) const
{
    // Whole pixels only: at height 216, lanes are 196 / 12 = 16 high and 4 pixels stay free above
    // the axis.
    const int h = (height() - kAxisHeight) / kLanes;
    return {kLabelWidth, lane * h, width() - kLabelWidth - 4, h};
}

int TimelineView::xOf(std::chrono::system_clock::time_point t) const
{
    const QRect r = laneRect(0);
    const auto from = end() - span_;
    const double f = std::chrono::duration<double>(t - from).count() / std::chrono::duration<double>(span_).count();
    // The result for the span's end is one past the lane's last pixel, so differences of two
    // results are widths.
    return r.left() + static_cast<int>(std::clamp(f, 0.0, 1.0) * r.width());
}

QList<QRect> TimelineView::bars(int input) const
{
    QList<QRect> out;
    if (node_ <= 0) return out;
    const QRect lane = laneRect(input - 1);
    for (const auto& i : intervals(node_, input, true)) {
        const int x1 = xOf(i.from);
        // A drop shorter than a pixel is still drawn, one pixel wide.
        const int x2 = std::max(x1 + 1, xOf(i.to));
        out.push_back(QRect(x1, lane.top() + 2, x2 - x1, lane.height() - 4));
    }
    return out;
}

QList<QRect> TimelineView::notLiveSpans() const
{
    QList<QRect> out;
    const int top = laneRect(0).top();
    const int bottom = laneRect(kLanes - 1).bottom();
    for (const auto& i : intervals(history::kCircuit, history::kInputLive, false)) {
        const int x1 = xOf(i.from);
        // QRect's bottom() is the last row inside, hence the + 1.
        out.push_back(QRect(x1, top, std::max(1, xOf(i.to) - x1), bottom - top + 1));
    }
    return out;
}

void TimelineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    for (int lane = 0; lane < kLanes; ++lane) {
        const QRect r = laneRect(lane);
        if (lane % 2) p.fillRect(QRect(0, r.top(), width(), r.height()), palette().alternateBase());
        const QString name = lane < names_.size() ? names_[lane] : QString::number(lane + 1);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(4, r.top(), kLabelWidth - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, kLabelWidth - 8));
    }
    // Shading goes before the bars, so that the opaque bars stay visible on top.
    for (const QRect& s : notLiveSpans()) p.fillRect(s, kNotLiveShade);
    for (int input = 1; input <= kLanes; ++input)
        for (const QRect& b : bars(input)) p.fillRect(b, kDropColour);
    // The axis: the span's start and "now".
    const QRect axis(kLabelWidth, height() - kAxisHeight, width() - kLabelWidth - 4, kAxisHeight);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(axis.topLeft(), axis.topRight());
    p.setPen(palette().color(QPalette::Text));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span_).count();
    // Division truncates: 600 s reads "-10 min", 9000 s "-2 h".
    const QString start = seconds < 120    ? QStringLiteral("-%1 s").arg(seconds)
                          : seconds < 7200 ? QStringLiteral("-%1 min").arg(seconds / 60)
                                           : QStringLiteral("-%1 h").arg(seconds / 3600);
    p.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, start);
    p.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
}

}  // namespace quv::host
