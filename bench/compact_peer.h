#pragma once
// The yardstick of the widget's repaint: a hand-written painter of the picture the widget draws
// of a laid-out circuit view (the panels and strips, each tile with its frame, shape, icon and
// circuit line, the connection lines, the mark, the legend). What to draw is read from the form
// once, when the peer is made: every box in pixels, every colour resolved, every icon decoded,
// every font made. Painting is then nothing but the QPainter calls of that picture, in the
// order the widget paints them: no walk of the model, no painter state saved per element, a clip
// only where something reaches past its container. Its cost is what the picture costs at least.
//
// It draws the kinds of the circuit view (panels, labels, shapes, lines, pictures) and nothing
// of the detail views; made from a form that shows more, it says what it cannot draw.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace quv::form {
class Form;
}

namespace quv::bench {

class CompactPeer : public QWidget {
public:
    // The picture form shows at zoom 1 in a widget like like (its palette, style and size).
    CompactPeer(const form::Form& form, const QWidget& like);

    // Empty when the peer draws everything the widget draws; else what it cannot draw.
    const std::string& unsupported() const noexcept { return unsupported_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // One drawing step, in paint order.
    struct Step {
        enum Kind { Fill, Outline, SunkenPanel, EtchedOutline, Shape, Icon, Text } kind = Fill;
        QRect box;             // what is filled or outlined; an icon's target; a text's room
        QColor colour;         // fill, outline or text colour
        QColor border;         // a shape's border colour
        int borderWidth = 0;   // a shape's border in pixels, 0 for none
        QRect source;          // the part of the icon that shows
        int image = -1;        // index into images_
        int font = -1;         // index into fonts_
        int flags = 0;         // the text's alignment and wrapping
        QString text;
        QRect clip;            // empty unless the step reaches past its container
    };

    void take(const class QPalette& palette, const form::Form& form);
    // A new step of kind over box, last in the order.
    Step& add(Step::Kind kind, const QRect& box);

    std::vector<Step> steps_;
    std::vector<QImage> images_;
    std::vector<QFont> fonts_;
    QColor window_;
    std::string unsupported_;
};

}  // namespace quv::bench
