#pragma once

#include <cstdint>
#include <string>

#include "records/flex_grid.h"

namespace vistrel::grid {

// Whole-row highlight: nothing for a grid of fewer than 2 rows; row 0
// switches highlighting off and leaves the current cell; any other row
// becomes current and is highlighted (HighlightCurrentRow).
void SelectFlexGridRow(FlexGrid& grid, std::int32_t row);

// HighLight 1, current column FixedCols, ColSel the last column: the current
// row drawn selected from its first non-fixed column to its end.
void HighlightCurrentRow(FlexGrid& grid);

// Rows 1 to `rowCount` whose texts in `atcCol` are equal (exactly; two
// empty texts are equal) get red text in every column. Afterwards the
// current cell is the last cell coloured, as a walk over every pair of rows
// would leave it; with no equal rows it is not moved.
void MarkEqualAtcRows(FlexGrid& grid, int rowCount, int atcCol);

// The search of SelectFlexGridID. Nothing for a grid of fewer than 2 rows;
// an empty `id` switches highlighting off and searches nothing. Otherwise
// rows 1 to Rows-1 of `idCol` are searched for `id` and, in the second
// form, when none holds it, the rows of `regNrCol` for `regNr`. A match
// becomes the current row, in the column searched; without one the current
// cell is the last row of the column searched last. Returns whether a row
// matched: the caller then runs its own SelChange and HighlightCurrentRow.
bool FindFlexGridID(FlexGrid& grid, const std::string& id, int idCol);
bool FindFlexGridID(FlexGrid& grid, const std::string& id, int idCol, const std::string& regNr,
                    int regNrCol);

// Whether the current cell shows picture n of `images` (the very entry, not
// an equal-looking picture). A cell without a picture shows none.
bool CellShows(const FlexGrid& grid, const ImageList& images, int n);

}  // namespace vistrel::grid
