#pragma once
// Where the operator program shows the diagnosis display. The control has a fixed size in
// twips; on a screen it takes whatever room the window gives it. Without a fixed zoom the area
// scales the control to fit that room, keeping its aspect and showing all of it; with a fixed
// zoom (--zoom) it shows the control at that factor and scrolls when it does not fit.
//
// While the display has the keyboard, a ring in the highlight colour runs round it, so that in
// every view the operator sees where the keys go; the ring's room is kept when it is off, so
// nothing moves.
#include <QScrollArea>

namespace quv::qt {
class QuvDiagWidget;
}

namespace quv::host {

class DisplayArea : public QScrollArea {
    Q_OBJECT
public:
    // fixedZoom 0: scale to fit; above 0: that zoom, with scroll bars when needed.
    DisplayArea(qt::QuvDiagWidget* display, double fixedZoom, QWidget* parent = nullptr);

    bool fits() const noexcept { return fixedZoom_ <= 0; }
    // The room the area asks for at the start: the control at the fixed zoom, or at a
    // comfortable 1.5 when it fits itself.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The zoom that shows the whole control in a room of the given size.
    static double fittingZoom(const QSize& room);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fit();

    qt::QuvDiagWidget* display_;
    double fixedZoom_;
};

}  // namespace quv::host
