#pragma once
// The timeline of one node's inputs over a span of time: one lane per input, each drop (the
// input not ready, or for inputs 10 and 12 active) drawn as a bar, and the spans in which the
// picture was not live shaded across all lanes. A bouncing switch is seen at a glance.
#include <QWidget>
#include <array>
#include <chrono>

namespace quv::history {
class ChangeHistory;
}

namespace quv::host {

class TimelineView : public QWidget {
    Q_OBJECT
public:
    explicit TimelineView(const history::ChangeHistory& history, QWidget* parent = nullptr);

    // The node whose inputs are shown (0: none) and the span that ends now.
    void setNode(int node);
    void setSpan(std::chrono::milliseconds span);
    // The lane names, inputs 1 to 12.
    void setInputNames(const QStringList& names);
    // "Now" for the picture; the system clock unless a test fixes it.
    void setNow(std::chrono::system_clock::time_point now) { now_ = now; }

    QSize sizeHint() const override { return {480, 12 * 16 + 24}; }

    // Where, in widget pixels, the bars of input lie (for tests): one rectangle per drop.
    QList<QRect> bars(int input) const;
    QList<QRect> notLiveSpans() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    struct Interval {
        std::chrono::system_clock::time_point from, to;
    };
    // Lanes 0 to 11: the drops of inputs 1 to 12 of the node shown; lane 12: the spans in which
    // the picture was not live. All from one pass over the ring.
    static constexpr int kNotLiveLane = 12;
    struct Lanes {
        std::chrono::system_clock::time_point from;  // the span's start, "now" taken once
        std::array<QList<Interval>, kNotLiveLane + 1> lane;
    };
    Lanes lanes() const;
    QRect barOf(const Interval& i, int lane, std::chrono::system_clock::time_point from) const;
    QRect notLiveRectOf(const Interval& i, std::chrono::system_clock::time_point from) const;
    QString laneName(int lane) const;
    // Whether a lane is high enough for its name.
    bool namesShown() const;
    std::chrono::system_clock::time_point end() const;
    QRect laneRect(int lane) const;
    int xOf(std::chrono::system_clock::time_point t, std::chrono::system_clock::time_point from) const;

    const history::ChangeHistory& history_;
    int node_ = 0;
    std::chrono::milliseconds span_{std::chrono::minutes(10)};
    QStringList names_;
    std::chrono::system_clock::time_point now_{};
};

}  // namespace quv::host
