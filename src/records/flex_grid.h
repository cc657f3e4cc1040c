#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::grid {

// Errors of the grid and image-list components.
constexpr std::int32_t kInvalidRowValue = 30009;
constexpr std::int32_t kInvalidColValue = 30010;
constexpr std::int32_t kIndexOutOfBounds = 35600;

// Cell alignment codes of the grid.
constexpr int kAlignDefault = -1;      // no format: left and vertically centred
constexpr int kAlignLeftTop = 0;
constexpr int kAlignLeftCentre = 1;
constexpr int kAlignLeftBottom = 2;
constexpr int kAlignCentreTop = 3;
constexpr int kAlignCentre = 4;
constexpr int kAlignCentreBottom = 5;
constexpr int kAlignRightTop = 6;
constexpr int kAlignRightCentre = 7;
constexpr int kAlignRightBottom = 8;

// Text colours are 0x00BBGGRR values; kDefaultColor draws in the grid's
// own text colour.
constexpr std::int32_t kDefaultColor = -1;
constexpr std::int32_t kRed = 255;

// Sizes in twips.
constexpr int kDefaultRowHeight = 240;
constexpr int kDefaultColWidth = 960;

// One picture of an image list. A cell refers to the entry itself, so
// "does this cell show picture n" is a comparison of addresses, never of
// pixels.
class ImageEntry {
public:
    explicit ImageEntry(std::string resource) : resource_(std::move(resource)) {}
    ImageEntry(const ImageEntry&) = delete;
    ImageEntry& operator=(const ImageEntry&) = delete;
    // Where the picture's pixels are (a Qt resource path such as ":/grid/ticked.png").
    const std::string& resource() const { return resource_; }

private:
    std::string resource_;
};

using Picture = const ImageEntry*;  // nullptr: no picture

// Numbered pictures, from 1. Each window owns its list, so pictures of two
// windows never compare equal.
class ImageList {
public:
    explicit ImageList(const std::vector<std::string>& resources);
    ImageList(ImageList&&) noexcept = default;
    ImageList& operator=(ImageList&&) noexcept = default;

    int Count() const { return static_cast<int>(entries_.size()); }
    // Entry n (1 to Count()); raises kIndexOutOfBounds otherwise.
    Picture ListImages(int n) const;

private:
    std::vector<std::unique_ptr<ImageEntry>> entries_;
};

struct Cell {
    std::string text;
    Picture picture = nullptr;
    std::int32_t foreColor = kDefaultColor;
    bool bold = false;
    int alignment = kAlignDefault;

    // As a new cell, the text keeping its room for a refill.
    void clear() {
        text.clear();
        picture = nullptr;
        foreColor = kDefaultColor;
        bold = false;
        alignment = kAlignDefault;
    }
};

// What changed, for a view that follows the grid.
struct GridChange {
    enum class Kind {
        Cell,       // one cell's content or format (row, col)
        RowAdded,   // one row appended at the end (row)
        Layout,     // a column width or alignment, or a row height
        Current,    // current cell, ColSel or HighLight
        Reset,      // anything may have changed: rows, cells, sizes
        Destroyed,  // the grid is going away
    };
    Kind kind;
    int row = -1;
    int col = -1;
};
using GridListener = std::function<void(const GridChange&)>;

// The grid of the patient windows: one fixed (header) row, `fixedCols` fixed
// columns, and the operations of the grid control under its own names.
// Every cell write goes to the current cell (Row, Col). Setting Row, Col or
// ColSel from code never counts as the user's selection: only a view
// reports that.
class FlexGrid {
public:
    FlexGrid(int rows, int cols, int fixedCols);
    ~FlexGrid();
    FlexGrid(const FlexGrid&) = delete;
    FlexGrid& operator=(const FlexGrid&) = delete;

    int Rows() const { return static_cast<int>(cells_.size()); }
    // Brings the grid to `rows` rows (at least 1): rows dropped lose
    // everything, rows added come empty at the default height.
    void setRows(int rows);
    int Cols() const { return cols_; }
    int FixedRows() const { return 1; }
    int FixedCols() const { return fixedCols_; }

    int Row() const { return row_; }
    void setRow(int row);  // raises kInvalidRowValue outside 0..Rows-1
    int Col() const { return col_; }
    void setCol(int col);  // raises kInvalidColValue outside 0..Cols-1
    int ColSel() const { return colSel_; }
    void setColSel(int col);
    // 0: the selection is never drawn; 1: always drawn, with or without focus.
    int HighLight() const { return highLight_; }
    void setHighLight(int mode);

    // The current cell.
    const std::string& Text() const { return current().text; }
    void setText(std::string_view text);
    Picture CellPicture() const { return current().picture; }
    void setCellPicture(Picture picture);
    std::int32_t CellForeColor() const { return current().foreColor; }
    void setCellForeColor(std::int32_t color);
    int CellAlignment() const { return current().alignment; }
    void setCellAlignment(int alignment);
    bool CellFontBold() const { return current().bold; }
    void setCellFontBold(bool bold);

    // Any cell, for reading.
    const std::string& TextMatrix(int row, int col) const { return cellAt(row, col).text; }
    const Cell& cellAt(int row, int col) const;

    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    // Long texts wrap inside their cell (a display property, off by default).
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);

    // Appends one row; tab-separated parts of `text` fill its cells from
    // column 0.
    void AddItem(const std::string& text);
    // Every cell, the header included, loses text, picture, colour and
    // format; rows, columns, sizes and column alignments stay.
    void Clear();

    // The cell under the mouse at the last press over the grid (-1 where the
    // press was outside every row or column). Set by the view.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    void setMouseCell(int row, int col);

    // Listeners are called at once for each change, except inside an update
    // batch, whose changes reach them as one Reset when it ends.
    int addListener(GridListener listener);
    void removeListener(int id);
    void beginUpdate();
    void endUpdate();

private:
    Cell& current() { return cells_[row_][col_]; }
    const Cell& current() const { return cells_[row_][col_]; }
    void checkRow(int row) const;
    void checkCol(int col) const;
    void notify(GridChange::Kind kind, int row = -1, int col = -1);
    void cellChanged() { notify(GridChange::Kind::Cell, row_, col_); }

    int cols_;
    int fixedCols_;
    std::vector<std::vector<Cell>> cells_;
    std::vector<int> rowHeights_;
    std::vector<int> colWidths_;
    std::vector<int> colAlignments_;
    int row_ = 0;
    int col_ = 0;
    int colSel_ = 0;
    int highLight_ = 1;
    bool wordWrap_ = false;
    int mouseRow_ = 0;
    int mouseCol_ = 0;

    std::vector<std::pair<int, GridListener>> listeners_;
    int nextListenerId_ = 1;
    int notifying_ = 0;  // depth of notifications under way
    int batchDepth_ = 0;
    bool batchChanged_ = false;
};

// Holds a grid's change reports back for the lifetime of the object, so a
// bulk fill reaches a view as one reset.
class UpdateBatch {
public:
    explicit UpdateBatch(FlexGrid& grid) : grid_(grid) { grid_.beginUpdate(); }
    ~UpdateBatch() { grid_.endUpdate(); }
    UpdateBatch(const UpdateBatch&) = delete;
    UpdateBatch& operator=(const UpdateBatch&) = delete;

private:
    FlexGrid& grid_;
};

}  // namespace vistrel::grid
