#pragma once

#include <functional>

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QTableView>

#include "records/flex_grid.h"

namespace vistrel {

class FlexGridModel;
class FlexGridDelegate;
class FixedRowHeader;

// Mouse button codes of MouseDown.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;
// Shift-state bits of MouseDown.
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;

// Shows a grid::FlexGrid and turns the user's mouse and keys into the grid's
// events. Row 0 is drawn as the fixed header row and stays in place when
// the rows scroll; fixed columns are drawn grey but scroll sideways with
// the rest. The selection drawn is the grid's own: when HighLight is 1, row
// Row from column Col to ColSel (fixed columns left out), with or without
// focus.
//
// A press over a cell sets MouseRow and MouseCol; a left press on a data
// row also selects that cell (current, and ColSel on it) and reports
// SelChange when the current cell changed. Then MouseDown, for any button. Arrow keys, Page Up/Down and Home/End move the
// current cell among the data rows and report SelChange. Nothing set from
// code (Row, Col, ColSel) is reported. Enter and Escape are left to the
// window (its default and cancel buttons).
//
// Handlers run inside Qt's event dispatch: they must report their own
// errors. A handler may destroy the window that holds the view.
class FlexGridView : public QTableView {
    Q_OBJECT

public:
    // `grid` should outlive the view; if it goes first the view shows nothing.
    explicit FlexGridView(grid::FlexGrid& grid, QWidget* parent = nullptr);
    ~FlexGridView() override;

    grid::FlexGrid* flexGrid() const { return grid_; }

    std::function<void()> onSelChange;
    // button (kLeftButton...), shift (kShiftMask...), x and y in twips
    // from the view's top left corner.
    std::function<void(int button, int shift, int x, int y)> onMouseDown;

    // The widget that draws a cell of `row` (the header for row 0, the
    // viewport otherwise) and the cell's rectangle in that widget; an empty
    // rectangle when the cell is hidden or the row does not exist.
    QWidget* cellWidget(int row) const;
    QRect cellRect(int row, int col) const;

    // Scrolls the current row into sight (code that moves Row may want to).
    void scrollToCurrent();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class FixedRowHeader;
    friend class FlexGridDelegate;

    // One cell of the grid; the header paints row 0 with it too.
    void paintCell(QPainter* painter, const QRect& rect, int row, int col) const;

    void onGridChange(const grid::GridChange& change);
    void resetFromGrid();
    void applyColumn(int col);
    void applyRowHeight(int row);
    // A press at `pos` (in `source`'s coordinates) over cell (row, col).
    void pressAt(int row, int col, QMouseEvent* event, QWidget* source);
    void selectCell(int row, int col);
    void moveCurrentTo(int row, int col);
    void reportSelChange();
    QPixmap pixmapFor(grid::Picture picture) const;

    grid::FlexGrid* grid_;
    int listenerId_ = 0;
    FlexGridModel* model_;
    FixedRowHeader* header_;
    mutable QHash<QString, QPixmap> pixmaps_;  // by resource: a missing one stays null
};

}  // namespace vistrel
