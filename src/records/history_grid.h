#pragma once

#include <string>

#include "core/app_context.h"
#include "platform/xml.h"
#include "records/flex_grid.h"
#include "records/grid_support.h"

namespace vistrel::grid {

// ---- The history window's grid ----
namespace history {
constexpr int kRows = 2;
constexpr int kCols = 5;
constexpr int kFixedCols = 1;
constexpr int kStatusCol = 1;  // "Ja" / "Nej"
constexpr int kDateCol = 2;
constexpr int kAuthorCol = 3;
constexpr int kReasonCol = 4;
// Characters of a reason that fit one line of its column.
constexpr int kCharsPerLine = 58;
}  // namespace history

// 2 rows, 5 columns, 1 fixed column.
FlexGrid NewHistoryGrid();

void CreateHistoryGridStructure(FlexGrid& grid);
// Back to a new window's grid (the header row and one empty row, every row
// at the default height), then the layout (a failure reported as
// CreateStructureReported does).
void ResetHistoryGrid(AppContext& ctx, FlexGrid& grid);
// One row per history entry of the medicine (patient::HistoryEntries), in
// file order, from row 1. An entry lacking a child (91) or with a status
// that is not a number (13) stops the fill there; the rows so far stay.
void FillHistoryRows(FlexGrid& grid, const xml::Document& doc, const std::string& regNr);

// The shown reason: every line feed becomes two blanks.
std::string HistoryReasonText(const std::string& reason);
// Row height in default rows for a reason of that many characters: 1 up to
// kCharsPerLine, then n / kCharsPerLine + 1.
int HistoryRowFactor(std::size_t characters);

}  // namespace vistrel::grid
