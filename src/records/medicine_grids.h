#pragma once

#include <string>

#include "core/app_context.h"
#include "platform/xml.h"
#include "records/flex_grid.h"
#include "records/grid_support.h"

namespace vistrel::grid {

// ---- The patient window's medication grid ----
namespace medication {
constexpr int kRows = 14;
constexpr int kCols = 11;
constexpr int kFixedCols = 2;
// Columns.
constexpr int kHistoryCol = 0;  // red "H"
constexpr int kNoteCol = 1;     // warning or "N"
constexpr int kTickCol = 2;     // ticked or empty box
constexpr int kMedicineCol = 3;
constexpr int kPrescribedCol = 4;
constexpr int kDispensingsCol = 5;
constexpr int kPackagesCol = 6;
constexpr int kIdCol = 7;
constexpr int kAtcCol = 8;
constexpr int kRegNrCol = 9;
constexpr int kDosageCol = 10;
// Pictures of the window's image list.
constexpr int kTicked = 1;
constexpr int kUnticked = 2;
constexpr int kWarning = 3;
constexpr int kOtherNote = 4;     // shown by no rule
constexpr int kOtherHistory = 5;  // shown by no rule
constexpr int kNote = 6;
constexpr int kHistory = 7;
}  // namespace medication

FlexGrid NewMedicationGrid();
// The seven pictures; each window makes its own list.
ImageList MedicationImages();

// Widths, column alignments and header cells. Leaves row 0 and the last
// column current. Raises on failure (the columns done so far stay).
void CreateMedicationGridStructure(FlexGrid& grid);
// Clear, then the layout (a failure reported as CreateStructureReported does).
void ResetMedicationGrid(AppContext& ctx, FlexGrid& grid);
// The rows from row 1: the current products, equal ATC codes among them in
// red, then, when `includeTakenOut`, the products taken out. A product that
// lacks an element its row needs (91) or has a flag that is not a number
// (13) stops the fill there; the rows written so far stay and the error
// goes to the caller. Then returns AnyProductAllergic of the file, from
// the same walk of the document.
bool FillMedicationRows(FlexGrid& grid, const xml::Document& doc, const ImageList& images,
                        bool includeTakenOut);
// Whether any product of the file has Allergic equal to 1 as a number (the
// rule of the two note buttons). Raises as the fill does.
bool AnyProductAllergic(const xml::Document& doc);

// ---- The notes window's notes grid ----
namespace notes {
constexpr int kRows = 11;
constexpr int kCols = 10;
constexpr int kFixedCols = 2;
constexpr int kHistoryCol = 0;
constexpr int kNoteCol = 1;
constexpr int kMedicineCol = 2;
constexpr int kPrescribedCol = 3;
constexpr int kDispensingsCol = 4;
constexpr int kPackagesCol = 5;
constexpr int kIdCol = 6;
constexpr int kAtcCol = 7;
constexpr int kRegNrCol = 8;
constexpr int kDosageCol = 9;
constexpr int kWarning = 1;
constexpr int kNote = 2;
constexpr int kHistory = 3;
}  // namespace notes

FlexGrid NewNotesGrid();
ImageList NotesImages();

void CreateNotesGridStructure(FlexGrid& grid);
void ResetNotesGrid(AppContext& ctx, FlexGrid& grid);
// One row per medicine with a note or a warning (patient::NotedProducts),
// equal ATC codes among them in red. Errors as FillMedicationRows.
void FillNotesRows(FlexGrid& grid, const xml::Document& doc, const ImageList& images);

}  // namespace vistrel::grid
