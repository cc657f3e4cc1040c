#pragma once

#include <functional>
#include <span>

#include <string>

#include "core/app_context.h"
#include "platform/xml.h"
#include "records/flex_grid.h"

namespace vistrel::grid {

// The report of a layout that failed: this text, then the error's description.
inline constexpr const char* kStructureFailureText = "Kunde inte skapa struktur för flexgrid: ";

// Runs a CreateXxxGridStructure; a failure is shown in a message box with
// kStructureFailureText and the caller goes on. Returns false after a report.
bool CreateStructureReported(AppContext& ctx, const std::function<void()>& createStructure);

// A column without header text: its width and column alignment
// (kAlignDefault: left as it is).
struct ColumnLayout {
    int col;
    int width;
    int alignment;
};

// A column with a header cell: bold, aligned, with its text; then the width.
struct HeaderLayout {
    int col;
    const char* text;
    int width;
    int alignment;
};

// The untitled columns first, then the header cells in order; leaves row 0
// and the last header's column current. Raises as the grid does (a column
// the grid lacks), with the columns done so far kept.
void ApplyLayout(FlexGrid& grid, std::span<const ColumnLayout> columns,
                 std::span<const HeaderLayout> headers);

// The text of an entry's first child of that name; 91 when it has none.
std::string ChildText(const xml::Node& entry, const char* name);
// That text read as a number and compared with 1: 91 when the child is
// missing, 13 when the text is not a number.
bool ChildIsOne(const xml::Node& entry, const char* name);

}  // namespace vistrel::grid
