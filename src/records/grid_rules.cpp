#include "records/grid_rules.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace vistrel::grid {

void SelectFlexGridRow(FlexGrid& grid, std::int32_t row) {
    if (grid.Rows() < 2)
        return;
    if (row == 0) {
        grid.setHighLight(0);
        return;
    }
    grid.setRow(row);
    HighlightCurrentRow(grid);
}

void HighlightCurrentRow(FlexGrid& grid) {
    grid.setHighLight(1);
    grid.setCol(grid.FixedCols());
    grid.setColSel(grid.Cols() - 1);
}

void MarkEqualAtcRows(FlexGrid& grid, int rowCount, int atcCol) {
    struct Group {
        int count = 0;
        int last = 0;        // the group's last row
        int beforeLast = 0;  // and the one before it
    };
    // One pass grouping rows by their code; the texts stay in the grid
    // while the views into them are used.
    std::unordered_map<std::string_view, Group> groups;
    groups.reserve(static_cast<std::size_t>(rowCount > 0 ? rowCount : 0));
    std::vector<Group*> groupOf(static_cast<std::size_t>(rowCount > 0 ? rowCount + 1 : 1), nullptr);
    for (int r = 1; r <= rowCount; ++r) {
        Group& g = groups[grid.TextMatrix(r, atcCol)];
        ++g.count;
        g.beforeLast = g.last;
        g.last = r;
        groupOf[static_cast<std::size_t>(r)] = &g;
    }

    UpdateBatch batch(grid);
    // A pairwise walk ends on the later row of its last equal pair: the last
    // row of the group whose last-but-one row comes latest.
    const Group* final = nullptr;
    for (int r = 1; r <= rowCount; ++r) {
        const Group* g = groupOf[static_cast<std::size_t>(r)];
        if (g->count < 2)
            continue;
        if (!final || g->beforeLast > final->beforeLast)
            final = g;
        grid.setRow(r);
        for (int c = 0; c < grid.Cols(); ++c) {
            grid.setCol(c);
            grid.setCellForeColor(kRed);
        }
    }
    if (final) {
        grid.setRow(final->last);
        grid.setCol(grid.Cols() - 1);
    }
}

namespace {

// Rows 1 to Rows-1 of `col` for `text`; leaves the match, or the last row,
// current.
bool searchColumn(FlexGrid& grid, const std::string& text, int col) {
    grid.setCol(col);
    const int last = grid.Rows() - 1;
    for (int r = 1; r <= last; ++r) {
        if (grid.TextMatrix(r, col) == text) {
            grid.setRow(r);
            return true;
        }
    }
    grid.setRow(last);
    return false;
}

}  // namespace

bool FindFlexGridID(FlexGrid& grid, const std::string& id, int idCol) {
    if (grid.Rows() < 2)
        return false;
    if (id.empty()) {
        grid.setHighLight(0);
        return false;
    }
    return searchColumn(grid, id, idCol);
}

bool FindFlexGridID(FlexGrid& grid, const std::string& id, int idCol, const std::string& regNr,
                    int regNrCol) {
    if (grid.Rows() < 2 || id.empty())
        return FindFlexGridID(grid, id, idCol);
    return searchColumn(grid, id, idCol) || searchColumn(grid, regNr, regNrCol);
}

bool CellShows(const FlexGrid& grid, const ImageList& images, int n) {
    const Picture p = grid.CellPicture();
    return p != nullptr && p == images.ListImages(n);
}

}  // namespace vistrel::grid
