#pragma once
// Draws the plant board (plantboard.h): one tile per cell, worst first, row by row as the width
// allows. The arrow keys move the focus between tiles; Enter, a click or a double click chooses
// the cell.
//
// A plant may have a thousand cells, of which a window shows a few dozen, and each sends a new
// state every second. So a paint draws only the tiles in the area it is asked to paint, a tile's
// texts are elided and laid out once and kept until the tile, the tile width or the font
// changes, and new tiles repaint only the tiles that differ from what was shown there.
#include <QStaticText>
#include <QWidget>
#include <array>
#include <vector>

#include "plantboard.h"

namespace quv::host {

class PlantView : public QWidget {
    Q_OBJECT
public:
    explicit PlantView(QWidget* parent = nullptr);

    void setTiles(std::vector<PlantTile> tiles);
    const std::vector<PlantTile>& tiles() const noexcept { return tiles_; }
    // The cell the keyboard focus is on ("" without tiles). It follows its cell when the order
    // changes.
    QString focusCell() const;
    // The tile's rectangle in the view, for tests and for keeping the focus in sight.
    QRect tileRect(int index) const;
    // The whole text of what lies at pos when the tile draws it elided, empty otherwise.
    QString toolTipAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void cellChosen(const QString& cell);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;

private:
    // A tile's four texts (cell, headline, detail, last state) as drawn: elided to the tile's
    // width and laid out.
    struct Shaped {
        bool valid = false;
        std::array<QStaticText, 4> line;
        std::array<bool, 4> elided{};
    };
    static constexpr int kLines = 4;

    int tileWidth(int viewWidth) const;
    int columns(int width) const;
    int tileAt(const QPoint& p) const;
    void moveFocus(int to);
    const Shaped& shapedOf(int index) const;
    // The line of a tile at a height within it (-1 when none), and where each line starts.
    int lineAt(int index, int y) const;
    int lineTop(int line) const;
    void forgetShapes();

    std::vector<PlantTile> tiles_;
    mutable std::vector<Shaped> shaped_;
    QFont big_;
    int shapedWidth_ = 0;  // the tile width the shapes were made for
    int focus_ = 0;
};

}  // namespace quv::host
