/*
 * Implements the grid model that views follow: a rectangle of cells with per-row heights and
 * per-column widths and alignments, plus a current cell that the cell setters write to. Mutators
 * check indices through checkRow and checkCol, change state, then call notify. Inside a
 * beginUpdate/endUpdate batch, notify only marks the batch as changed, and endUpdate later sends
 * one Reset. A listener removed during a notification is nulled at once and erased when the
 * outermost notification ends. ImageList owns its entries, so a cell's picture stays valid as long
 * as its list exists.
 */
#include "records/flex_grid.h"

#include <algorithm>

#include "platform/error.h"

namespace vistrel::grid {

ImageList::ImageList(const std::vector<std::string>& resources) {
    entries_.reserve(resources.size());
    for (const std::string& r : resources)
        entries_.push_back(std::make_unique<ImageEntry>(r));
}

// Numbering starts at 1, so n=1 reads entries_[0] and n=Count() reads the last entry. With an
// empty list, every n throws.
Picture ImageList::ListImages(int n) const {
    if (n < 1 || n > Count())
        throw AppError(kIndexOutOfBounds, "Indexet är utanför gränserna");
    return entries_[static_cast<std::size_t>(n - 1)].get();
}

// At least one column exists, and fixedCols is clamped to 0..cols-1 so that one column stays
// unfixed. For example, cols 3 with fixedCols 5 gives 2 fixed columns.
FlexGrid::FlexGrid(int rows, int cols, int fixedCols)
    : cols_(std::max(cols, 1)), fixedCols_(std::clamp(fixedCols, 0, std::max(cols, 1) - 1)) {
    const int n = std::max(rows, 1);
    cells_.assign(static_cast<std::size_t>(n), std::vector<Cell>(static_cast<std::size_t>(cols_)));
    rowHeights_.assign(static_cast<std::size_t>(n), kDefaultRowHeight);
    colWidths_.assign(static_cast<std::size_t>(cols_), kDefaultColWidth);
    colAlignments_.assign(static_cast<std::size_t>(cols_), kAlignDefault);
    // With more than one row, the current row starts on row 1, just below the header. A one-row
    // grid starts on header row 0.
    row_ = n > 1 ? 1 : 0;
    col_ = colSel_ = fixedCols_;
}

FlexGrid::~FlexGrid() {
    // A view may outlive its grid (a window's member grid goes before the
    // window's child widgets): tell it to let go.
    auto listeners = std::move(listeners_);
    // The list was moved out first, so a listener that calls removeListener from its Destroyed
    // handler edits the emptied member rather than the vector being walked.
    for (auto& [id, listener] : listeners)
        if (listener)
            listener(GridChange{GridChange::Kind::Destroyed});
}

void FlexGrid::checkRow(int row) const {
    if (row < 0 || row >= Rows())
        throw AppError(kInvalidRowValue, "Ogiltigt radvärde");
}

void FlexGrid::checkCol(int col) const {
    if (col < 0 || col >= cols_)
        throw AppError(kInvalidColValue, "Ogiltigt kolumnvärde");
}

// Existing rows keep their cells; rows added get cols_ default cells. Asking for the current row
// count returns without sending a Reset.
void FlexGrid::setRows(int rows) {
    const int n = std::max(rows, 1);
    if (n == Rows())
        return;
    cells_.resize(static_cast<std::size_t>(n), std::vector<Cell>(static_cast<std::size_t>(cols_)));
    rowHeights_.resize(static_cast<std::size_t>(n), kDefaultRowHeight);
    // Keeps the current cell inside the grid. For example, with row_ 7, setRows(5) moves it to row
    // 4.
    row_ = std::min(row_, n - 1);
    notify(GridChange::Kind::Reset);
}

void FlexGrid::setRow(int row) {
    checkRow(row);
    // An unchanged value sends no Current notification.
    if (row == row_)
        return;
    row_ = row;
    notify(GridChange::Kind::Current);
}

void FlexGrid::setCol(int col) {
    checkCol(col);
    if (col == col_)
        return;
    col_ = col;
    notify(GridChange::Kind::Current);
}

void FlexGrid::setColSel(int col) {
    checkCol(col);
    if (col == colSel_)
        return;
    colSel_ = col;
    notify(GridChange::Kind::Current);
}

void FlexGrid::setHighLight(int mode) {
    if (mode == highLight_)
        return;
    highLight_ = mode;
    notify(GridChange::Kind::Current);
}

void FlexGrid::setText(std::string_view text) {
    // Into the room the cell already has: a refill of a long grid
    // allocates nothing.
    current().text.assign(text);
    cellChanged();
}

void FlexGrid::setCellPicture(Picture picture) {
    current().picture = picture;
    cellChanged();
}

void FlexGrid::setCellForeColor(std::int32_t color) {
    current().foreColor = color;
    cellChanged();
}

void FlexGrid::setCellAlignment(int alignment) {
    current().alignment = alignment;
    cellChanged();
}

void FlexGrid::setCellFontBold(bool bold) {
    current().bold = bold;
    cellChanged();
}

const Cell& FlexGrid::cellAt(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

int FlexGrid::ColWidth(int col) const {
    checkCol(col);
    return colWidths_[static_cast<std::size_t>(col)];
}

void FlexGrid::setColWidth(int col, int twips) {
    checkCol(col);
    // A negative width is stored as 0. The Layout change carries row -1 to mean the whole column.
    colWidths_[static_cast<std::size_t>(col)] = std::max(twips, 0);
    notify(GridChange::Kind::Layout, -1, col);
}

int FlexGrid::ColAlignment(int col) const {
    checkCol(col);
    return colAlignments_[static_cast<std::size_t>(col)];
}

void FlexGrid::setColAlignment(int col, int alignment) {
    checkCol(col);
    colAlignments_[static_cast<std::size_t>(col)] = alignment;
    notify(GridChange::Kind::Layout, -1, col);
}

int FlexGrid::RowHeight(int row) const {
    checkRow(row);
    return rowHeights_[static_cast<std::size_t>(row)];
}

void FlexGrid::setRowHeight(int row, int twips) {
    checkRow(row);
    rowHeights_[static_cast<std::size_t>(row)] = std::max(twips, 0);
    notify(GridChange::Kind::Layout, row, -1);
}

void FlexGrid::setWordWrap(bool wrap) {
    wordWrap_ = wrap;
    notify(GridChange::Kind::Layout);
}

// Parts beyond the last column are dropped. With 3 columns, "a\tb\tc\td" fills a, b, c and loses
// d. "a" fills column 0 and leaves the rest empty.
void FlexGrid::AddItem(const std::string& text) {
    std::vector<Cell> row(static_cast<std::size_t>(cols_));
    std::size_t start = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::size_t tab = text.find('\t', start);
        row[c].text = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    cells_.push_back(std::move(row));
    rowHeights_.push_back(kDefaultRowHeight);
    notify(GridChange::Kind::RowAdded, Rows() - 1);
}

void FlexGrid::Clear() {
    for (auto& row : cells_)
        for (Cell& cell : row)
            cell.clear();
    notify(GridChange::Kind::Reset);
}

// Stores the values as given, with no range check and no notification.
void FlexGrid::setMouseCell(int row, int col) {
    mouseRow_ = row;
    mouseCol_ = col;
}

// Ids start at 1 and only increase, so removing one listener never affects another's id.
int FlexGrid::addListener(GridListener listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

// Nulling instead of erasing keeps indices valid for a notify loop that may be running.
void FlexGrid::removeListener(int id) {
    for (auto& [lid, listener] : listeners_)
        if (lid == id)
            listener = nullptr;  // erased after the notification under way, if any
    if (notifying_ == 0)
        std::erase_if(listeners_, [](const auto& l) { return !l.second; });
}

void FlexGrid::beginUpdate() { ++batchDepth_; }

void FlexGrid::endUpdate() {
    // An unmatched endUpdate is ignored, only the outermost endUpdate can report, and a batch with
    // no changes reports nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0 || !batchChanged_)
        return;
    batchChanged_ = false;
    notify(GridChange::Kind::Reset);
}

// notifying_ counts nested calls, since a listener may change the grid and re-enter here. Nulled
// listeners are swept only when the outermost call ends.
void FlexGrid::notify(GridChange::Kind kind, int row, int col) {
    if (batchDepth_ > 0) {
        batchChanged_ = true;
        return;
    }
    if (listeners_.empty())
        return;
    const GridChange change{kind, row, col};
    ++notifying_;
    // Indexing re-reads the size on each pass, so a listener added during the loop also receives
    // this change.
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].second)
            listeners_[i].second(change);
    if (--notifying_ == 0)
        std::erase_if(listeners_, [](const auto& l) { return !l.second; });
}

}  // namespace vistrel::grid
