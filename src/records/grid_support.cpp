/*
 * Shared helpers for the grid windows: a layout runner whose failure is shown to the user instead
 * of raised, a table-driven layout of column widths and bold header cells, and readers of an XML
 * entry's child text.
 */
#include "records/grid_support.h"

#include "core/reports.h"
#include "platform/text.h"

namespace vistrel::grid {

bool CreateStructureReported(AppContext& ctx, const std::function<void()>& createStructure) {
    return handled(ctx, ReportForm::FixedText, createStructure, kStructureFailureText);
}

void ApplyLayout(FlexGrid& grid, std::span<const ColumnLayout> columns,
                 std::span<const HeaderLayout> headers) {
    for (const ColumnLayout& c : columns) {
        grid.setColWidth(c.col, c.width);
        if (c.alignment != kAlignDefault)
            grid.setColAlignment(c.col, c.alignment);
    }
    for (const HeaderLayout& h : headers) {
        // Header cells live in row 0, and the cell formatting and text calls act on the current
        // cell, so row and column are set before each header.
        grid.setRow(0);
        grid.setCol(h.col);
        grid.setCellFontBold(true);
        grid.setCellAlignment(h.alignment);
        grid.setText(h.text);
        grid.setColWidth(h.col, h.width);
    }
}

std::string ChildText(const xml::Node& entry, const char* name) {
    return entry.child(name).text();
}

bool ChildIsOne(const xml::Node& entry, const char* name) {
    return toNumber(ChildText(entry, name)) == 1;
}

}  // namespace vistrel::grid
