/*
 * Shows a grid::FlexGrid in a QTableView. Qt's rows are the grid's data rows, one less than the
 * grid row: Qt row 3 is grid row 4, because grid row 0 is drawn by FixedRowHeader. FlexGridModel
 * only keeps the counts and tool tips. FlexGridDelegate and FixedRowHeader both paint through
 * paintCell, which reads every cell from the grid. The constructor registers onGridChange as the
 * grid's listener, which turns each change into a reset, an appended row, a resize or a repaint.
 * Presses from the viewport and from the header both go through pressAt, and keys go through
 * moveCurrentTo.
 */
#include "gui/widgets/flex_grid_view.h"

#include <algorithm>
#include <vector>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextLayout>

#include "gui/look/twips.h"

namespace vistrel {

// Rows and columns as Qt sees them: the data rows only (row 0 is the
// header). Counts change only when the view resets or appends, so Qt never
// sees the grid change under it.
class FlexGridModel : public QAbstractTableModel {
public:
    explicit FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A parent index is valid only for child rows, so the model is flat. The counts are cached and
    // change only between the begin and end calls below, even when the grid has already changed.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }

    QVariant data(const QModelIndex& index, int role) const override {
        // Wrapped texts may not fit their cells: the whole text is a tool tip.
        const bool tip = role == Qt::ToolTipRole && grid_ && grid_->WordWrap();
        // The bound is the grid's current row count, not the cached one, so a row Qt still counts
        // but the grid has dropped gives an empty value.
        if ((role != Qt::DisplayRole && !tip) || !grid_ || index.row() + 1 >= grid_->Rows())
            return {};
        const std::string& text = grid_->TextMatrix(index.row() + 1, index.column());
        // An empty value, so an empty wrapped cell shows no tip at all.
        if (tip && text.empty())
            return {};
        const QString shown = QString::fromStdString(text);
        // A tool tip that looks like markup would be drawn as markup.
        if (tip && Qt::mightBeRichText(shown))
            return Qt::convertFromPlainText(shown);
        return shown;
    }

    void reset(const grid::FlexGrid* grid) {
        beginResetModel();
        grid_ = grid;
        // Row 0 is the header, so a grid of 5 rows gives 4 model rows. A null grid gives an empty
        // model.
        rows_ = grid ? grid->Rows() - 1 : 0;
        cols_ = grid ? grid->Cols() : 0;
        endResetModel();
    }

    void appendRow() {
        // Only ever one row at the end; onGridChange checks that the grid's new row is the next
        // one.
        beginInsertRows({}, rows_, rows_);
        ++rows_;
        endInsertRows();
    }

    int rows() const { return rows_; }

private:
    const grid::FlexGrid* grid_ = nullptr;
    int rows_ = 0;
    int cols_ = 0;
};

// Draws every data cell from the grid itself.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    explicit FlexGridDelegate(FlexGridView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Qt's row plus one is the grid row.
        view_->paintCell(painter, option.rect, index.row() + 1, index.column());
    }

private:
    FlexGridView* view_;
};

// The grid's fixed row 0, drawn in place of Qt's column titles so that it
// stays at the top while the data rows scroll.
class FixedRowHeader : public QHeaderView {
public:
    explicit FixedRowHeader(FlexGridView* view) : QHeaderView(Qt::Horizontal, view), view_(view) {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setHighlightSections(false);
        setMinimumSectionSize(0);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override {
        const grid::FlexGrid* g = view_->grid_;
        // The width comes from QHeaderView. The height is row 0's, in pixels: 300 twips gives (300
        // + 7) / 15 = 20 px.
        return {QHeaderView::sizeHint().width(), g ? px(g->RowHeight(0)) : 0};
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        view_->paintCell(painter, rect, 0, logicalIndex);
        // save and restore keep the grid line's pen out of later sections.
        painter->save();
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Always row 0. logicalIndexAt gives -1 past the last column.
        view_->pressAt(0, logicalIndexAt(event->position().toPoint()), event, viewport());
    }
    // These swallow the events so that QHeaderView neither resizes nor selects.
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    FlexGridView* view_;
};

namespace {

Qt::Alignment qtAlignment(int code) {
    switch (code) {
    case grid::kAlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case grid::kAlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case grid::kAlignCentreTop: return Qt::AlignHCenter | Qt::AlignTop;
    case grid::kAlignCentre: return Qt::AlignCenter;
    case grid::kAlignCentreBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case grid::kAlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case grid::kAlignRightCentre: return Qt::AlignRight | Qt::AlignVCenter;
    case grid::kAlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    // Any other code, the default one among them, is left and vertically centred.
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Colours are stored as 0x00BBGGRR.
QColor qtColor(std::int32_t value) {
    // For example 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int buttonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    // Any other button is 0, and pressAt drops a press with code 0.
    default: return 0;
    }
}

int shiftCode(Qt::KeyboardModifiers m) {
    // Shift and Ctrl together give 1 | 2 = 3.
    return (m & Qt::ShiftModifier ? kShiftMask : 0) | (m & Qt::ControlModifier ? kCtrlMask : 0) |
           (m & Qt::AltModifier ? kAltMask : 0);
}

// Wrapped text that its cell cannot hold is drawn from the cell's top, so
// that it reads from its beginning, and the last line that fits ends in an
// ellipsis.
void drawWrapped(QPainter* painter, const QRect& rect, Qt::Alignment alignment, const QString& text) {
    const QFontMetrics fm = painter->fontMetrics();
    const int flags = static_cast<int>(alignment) | Qt::TextWordWrap;
    // When Qt's own wrapping fits, it keeps the caller's vertical alignment. Only an overflowing
    // text is laid out here, line by line.
    if (fm.boundingRect(rect, flags, text).height() <= rect.height()) {
        painter->drawText(rect, flags, text);
        return;
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, painter->font());
    layout.setTextOption(option);
    // How many whole lines the cell holds, at least one: a 40 px cell with 16 px spacing holds 2.
    const int lines = std::max(1, rect.height() / fm.lineSpacing());
    layout.beginLayout();
    std::vector<QString> shown;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        // Lines before the last are trimmed. The last takes all the remaining text with its blanks
        // collapsed and cut to the width with an ellipsis.
        shown.push_back(i + 1 < lines ? text.mid(line.textStart(), line.textLength()).trimmed()
                                      : fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                                      rect.width()));
    }
    layout.endLayout();
    // The vertical alignment is dropped, and each line is centred in its own slot counted down
    // from the top.
    const int horizontal = static_cast<int>(alignment & Qt::AlignHorizontal_Mask);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QRect lineRect(rect.left(), rect.top() + static_cast<int>(i) * fm.lineSpacing(), rect.width(),
                             fm.lineSpacing());
        painter->drawText(lineRect, horizontal | Qt::AlignVCenter, shown[i]);
    }
}

}  // namespace

FlexGridView::FlexGridView(grid::FlexGrid& grid, QWidget* parent)
    : QTableView(parent), grid_(&grid), model_(new FlexGridModel(this)), header_(new FixedRowHeader(this)) {
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new FlexGridDelegate(this));
    // The default section size matches the grid's default row height, so resetFromGrid sizes only
    // the rows that differ.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(px(grid::kDefaultRowHeight));
    setCornerButtonEnabled(false);
    // The selection shown is the grid's own, drawn by paintCell, so Qt's is switched off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    // The lambda holds this; the destructor removes it while the grid still exists.
    listenerId_ = grid.addListener([this](const grid::GridChange& c) { onGridChange(c); });
    resetFromGrid();
}

FlexGridView::~FlexGridView() {
    // After a Destroyed change grid_ is null and there is no grid left to remove from.
    if (grid_)
        grid_->removeListener(listenerId_);
}

void FlexGridView::resetFromGrid() {
    model_->reset(grid_);
    if (!grid_)
        return;
    for (int c = 0; c < grid_->Cols(); ++c)
        applyColumn(c);
    for (int r = 0; r < grid_->Rows(); ++r)
        if (r == 0 || grid_->RowHeight(r) != grid::kDefaultRowHeight)
            applyRowHeight(r);
    viewport()->update();
    header_->viewport()->update();
}

void FlexGridView::applyColumn(int col) {
    const int width = px(grid_->ColWidth(col));
    // Rounding can hide a column: 7 twips gives (7 + 7) / 15 = 0 px.
    header_->setSectionHidden(col, width == 0);
    if (width > 0)
        header_->resizeSection(col, width);
    viewport()->update();
    header_->viewport()->update();
}

void FlexGridView::applyRowHeight(int row) {
    const int height = px(grid_->RowHeight(row));
    if (row == 0) {
        // Row 0 has no section of its own.
        updateGeometries();  // the header takes its height from its size hint
        header_->viewport()->update();
        return;
    }
    // A row the model has not taken in yet has no section; it gets its size when it is appended or
    // at the next reset.
    if (row - 1 >= model_->rows())
        return;
    verticalHeader()->setSectionHidden(row - 1, height == 0);
    if (height > 0)
        verticalHeader()->resizeSection(row - 1, height);
}

void FlexGridView::onGridChange(const grid::GridChange& change) {
    using Kind = grid::GridChange::Kind;
    switch (change.kind) {
    case Kind::Destroyed:
        // Cleared first, so that paints and the destructor no longer touch the grid.
        grid_ = nullptr;
        model_->reset(nullptr);
        return;
    case Kind::Reset:
        resetFromGrid();
        return;
    case Kind::RowAdded:
        // A model of 4 rows holds grid rows 1 to 4, so only row 5 is appended in place. Any other
        // row resets everything.
        if (change.row == model_->rows() + 1) {
            model_->appendRow();
            if (grid_->RowHeight(change.row) != grid::kDefaultRowHeight)
                applyRowHeight(change.row);
        } else {
            resetFromGrid();
        }
        return;
    case Kind::Layout:
        // A column change comes before a row change. With neither set, the whole viewport is
        // repainted.
        if (change.col >= 0)
            applyColumn(change.col);
        else if (change.row >= 0)
            applyRowHeight(change.row);
        else
            viewport()->update();
        return;
    case Kind::Cell:
        // Row 0 is drawn by the header, not the viewport.
        if (change.row == 0)
            header_->viewport()->update();
        else
            update(model_->index(change.row - 1, change.col));
        return;
    case Kind::Current:
        // Both the old and the new current cell need repainting, and the highlight may span
        // several.
        viewport()->update();
        return;
    }
}

QPixmap FlexGridView::pixmapFor(grid::Picture picture) const {
    const QString resource = QString::fromStdString(picture->resource());
    // Missing pictures are cached too, as null pixmaps, so the file is not looked up again at each
    // paint. The hash is mutable because painting is const.
    auto it = pixmaps_.find(resource);
    if (it == pixmaps_.end())
        it = pixmaps_.insert(resource, QPixmap(resource));  // null when the picture is missing
    return *it;
}

void FlexGridView::paintCell(QPainter* painter, const QRect& rect, int row, int col) const {
    if (!grid_ || row >= grid_->Rows() || col < 0 || col >= grid_->Cols())
        return;
    const grid::FlexGrid& g = *grid_;
    const grid::Cell& cell = g.cellAt(row, col);
    // Fixed cells use the button colours, the header row and columns before FixedCols alike.
    const bool fixed = row == 0 || col < g.FixedCols();
    // The selection: row Row from Col to ColSel, whichever way they lie.
    const bool highlighted = !fixed && g.HighLight() == 1 && row == g.Row() &&
                             col >= std::min(g.Col(), g.ColSel()) && col <= std::max(g.Col(), g.ColSel());
    const QPalette& pal = palette();

    painter->save();
    // The clip keeps a picture larger than its cell, or an overflowing text, inside the cell.
    painter->setClipRect(rect);
    QColor background = fixed ? pal.color(QPalette::Button) : pal.color(QPalette::Base);
    QColor text = fixed ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Text);
    // The highlight colours win over a cell's own fore colour.
    if (highlighted) {
        background = pal.color(QPalette::Active, QPalette::Highlight);
        text = pal.color(QPalette::Active, QPalette::HighlightedText);
    } else if (cell.foreColor != grid::kDefaultColor) {
        text = qtColor(cell.foreColor);
    }
    painter->fillRect(rect, background);

    if (cell.picture) {
        const QPixmap pm = pixmapFor(cell.picture);
        if (!pm.isNull()) {
            const QSize size = pm.deviceIndependentSize().toSize();
            // The picture keeps its size and is centred, not scaled.
            QRect target(QPoint(), size);
            target.moveCenter(rect.center());
            painter->drawPixmap(target, pm);
        }
    }
    if (!cell.text.empty()) {
        QFont f = font();
        f.setBold(cell.bold);
        painter->setFont(f);
        painter->setPen(text);
        // The cell's alignment, or the column's when the cell keeps the default.
        int align = cell.alignment != grid::kAlignDefault ? cell.alignment : g.ColAlignment(col);
        const Qt::Alignment alignment = qtAlignment(align);
        const QRect inner = rect.adjusted(2, 1, -2, -1);
        const QString cellText = QString::fromStdString(cell.text);
        if (g.WordWrap())
            drawWrapped(painter, inner, alignment, cellText);
        else
            painter->drawText(inner, static_cast<int>(alignment), cellText);
    }
    // The dotted focus mark is drawn only on a data cell and only while the view has focus.
    if (row == g.Row() && col == g.Col() && row > 0 && hasFocus()) {
        painter->setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QWidget* FlexGridView::cellWidget(int row) const {
    return row == 0 ? header_->viewport() : viewport();
}

QRect FlexGridView::cellRect(int row, int col) const {
    if (!grid_ || row < 0 || row >= grid_->Rows() || col < 0 || col >= grid_->Cols() ||
        header_->isSectionHidden(col))
        return {};
    if (row == 0)
        return QRect(header_->sectionViewportPosition(col), 0, header_->sectionSize(col), header_->height());
    if (row - 1 >= model_->rows())
        return {};
    return visualRect(model_->index(row - 1, col));
}

void FlexGridView::scrollToCurrent() {
    // Row 0, and a row the model does not count yet, have no index to scroll to.
    if (grid_ && grid_->Row() >= 1 && grid_->Row() - 1 < model_->rows())
        scrollTo(model_->index(grid_->Row() - 1, grid_->Col()));
}

void FlexGridView::reportSelChange() {
    if (auto handler = onSelChange)  // a copy: the handler may destroy this view
        handler();
}

void FlexGridView::pressAt(int row, int col, QMouseEvent* event, QWidget* source) {
    event->accept();
    const int button = buttonCode(event->button());
    // The event is still accepted, so a press outside the grid or with another button does not go
    // further.
    if (!grid_ || button == 0)
        return;
    // This runs before the checks below, so it is also called with a row of 0 or -1, or a column
    // of -1.
    grid_->setMouseCell(row, col);
    bool changed = false;
    // Only the left button selects; the others are only reported.
    if (button == kLeftButton) {
        setFocus(Qt::MouseFocusReason);
        if (row >= 1 && col >= 0) {
            // This is worked out before selectCell moves Row and Col.
            changed = row != grid_->Row() || col != grid_->Col();
            selectCell(row, col);
        }
    }
    // The point is taken in the view's coordinates and passed in twips: 10 px becomes 150.
    const QPoint at = source->mapTo(this, event->position().toPoint());
    QPointer<FlexGridView> self(this);
    if (changed) {
        reportSelChange();
        // The SelChange handler destroyed the view, so MouseDown is not raised.
        if (!self)
            return;
    }
    if (auto handler = onMouseDown)
        handler(button, shiftCode(event->modifiers()), at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel);
}

void FlexGridView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int modelRow = rowAt(pos.y());
    // rowAt gives -1 below the last row, which stays -1; otherwise the Qt row plus one is the grid
    // row.
    pressAt(modelRow < 0 ? -1 : modelRow + 1, columnAt(pos.x()), event, viewport());
}

// Dragging, releasing and the second press of a double click do nothing.
void FlexGridView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void FlexGridView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void FlexGridView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// The user's selection is the one cell chosen.
void FlexGridView::selectCell(int row, int col) {
    // ColSel set to Col makes the selection one cell.
    grid_->setRow(row);
    grid_->setCol(col);
    grid_->setColSel(col);
}

void FlexGridView::moveCurrentTo(int row, int col) {
    // Clamping needs at least one data row.
    if (!grid_ || grid_->Rows() < 2)
        return;
    // With 10 rows, -3 becomes 1 and 40 becomes 9. The column is used as given.
    row = std::clamp(row, 1, grid_->Rows() - 1);
    // No move means no SelChange.
    if (row == grid_->Row() && col == grid_->Col())
        return;
    selectCell(row, col);
    scrollToCurrent();
    reportSelChange();
}

void FlexGridView::keyPressEvent(QKeyEvent* event) {
    // Alt and Meta keys go to the window, for menus and access keys.
    if (!grid_ || event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    const int row = grid_->Row();
    const int col = grid_->Col();
    // This counts default-height rows even where rows differ. A 300 px viewport with 20 px default
    // rows pages 15.
    const int page = std::max(1, viewport()->height() / px(grid::kDefaultRowHeight));
    // Left and right step over hidden columns and stay off the fixed ones.
    auto nextCol = [&](int step) {
        for (int c = col + step; c >= grid_->FixedCols() && c < grid_->Cols(); c += step)
            if (grid_->ColWidth(c) > 0)
                return c;
        // With no visible column that way, the current one is kept. So Left from column 1 when
        // FixedCols is 1 changes nothing and reports nothing.
        return col;
    };
    switch (event->key()) {
    case Qt::Key_Up: moveCurrentTo(row - 1, col); break;
    case Qt::Key_Down: moveCurrentTo(row + 1, col); break;
    case Qt::Key_PageUp: moveCurrentTo(row - page, col); break;
    case Qt::Key_PageDown: moveCurrentTo(row + page, col); break;
    // Home and End go to the first and last data rows and keep the column.
    case Qt::Key_Home: moveCurrentTo(1, col); break;
    case Qt::Key_End: moveCurrentTo(grid_->Rows() - 1, col); break;
    case Qt::Key_Left: moveCurrentTo(row, nextCol(-1)); break;
    case Qt::Key_Right: moveCurrentTo(row, nextCol(1)); break;
    default:
        // Enter, Escape and the rest belong to the window.
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace vistrel
