#pragma once
// Draws the plant board (plantboard.h): one tile per cell, worst first, row by row as the width
// allows. The arrow keys move the focus between tiles; Enter, a click or a double click chooses
// the cell.
#include <QWidget>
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

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void cellChosen(const QString& cell);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int columns(int width) const;
    int tileAt(const QPoint& p) const;
    void moveFocus(int to);

    std::vector<PlantTile> tiles_;
    int focus_ = 0;
};

}  // namespace quv::host
