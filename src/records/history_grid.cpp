/*
 * Builds and fills the allergy-history grid. Its layout is a hidden column 0 and four centred
 * header columns. A reset brings it back to two rows, and the fill writes one row per history
 * entry with status, date, author and reason, growing each row's height with the reason's length.
 */
#include "records/history_grid.h"

#include "core/patient_file.h"
#include "platform/text.h"

namespace vistrel::grid {

namespace {

constexpr ColumnLayout kHistoryColumns[] = {{0, 200, kAlignCentre}};
constexpr HeaderLayout kHistoryHeaders[] = {
    {1, "Ö.käns", 800, kAlignCentre},
    {2, "Datum", 930, kAlignCentre},
    {3, "Förskrivare", 1930, kAlignCentre},
    {4, "Beskrivning", 3700, kAlignCentre},
};

// Keeps the first `count` characters by stepping `pos` one code point at a time with
// nextCodePoint, so a multi-byte character is not cut. A text shorter than `count` comes back
// whole.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        nextCodePoint(text, pos);
    return text.substr(0, pos);
}

void writeCell(FlexGrid& grid, int col, int alignment, const std::string& text) {
    grid.setCol(col);
    grid.setCellAlignment(alignment);
    grid.setText(text);
}

}  // namespace

FlexGrid NewHistoryGrid() {
    return FlexGrid(history::kRows, history::kCols, history::kFixedCols);
}

void CreateHistoryGridStructure(FlexGrid& grid) {
    // Long reasons wrap inside their taller rows.
    grid.setWordWrap(true);
    // Column 0 takes its centring from the table, then width 0 hides it while keeping that
    // alignment; the header cells follow.
    ApplyLayout(grid, kHistoryColumns, {});
    grid.setColWidth(0, 0);
    ApplyLayout(grid, {}, kHistoryHeaders);
}

void ResetHistoryGrid(AppContext& ctx, FlexGrid& grid) {
    UpdateBatch batch(grid);
    grid.setRows(history::kRows);
    grid.Clear();
    for (int r = 0; r < grid.Rows(); ++r)
        grid.setRowHeight(r, kDefaultRowHeight);
    CreateStructureReported(ctx, [&] { CreateHistoryGridStructure(grid); });
}

std::string HistoryReasonText(const std::string& reason) {
    std::string out;
    out.reserve(reason.size());
    for (char ch : reason) {
        if (ch == '\n')
            out += "  ";
        else
            out += ch;
    }
    return out;
}

int HistoryRowFactor(std::size_t characters) {
    const auto perLine = static_cast<std::size_t>(history::kCharsPerLine);
    // With 58 per line: 58 characters give 1, 59 give 59/58+1 = 2, and 116 give 116/58+1 = 3.
    return characters <= perLine ? 1 : static_cast<int>(characters / perLine) + 1;
}

void FillHistoryRows(FlexGrid& grid, const xml::Document& doc, const std::string& regNr) {
    UpdateBatch batch(grid);
    int row = 0;
    for (const xml::Node& entry : patient::HistoryEntries(doc, regNr)) {
        ++row;
        // The grid starts as the header row plus one empty row, so each entry after the first
        // appends a row before it is made current.
        if (row > grid.Rows() - 1)
            grid.AddItem("");
        grid.setRow(row);
        writeCell(grid, history::kStatusCol, kAlignCentre,
                  ChildIsOne(entry, "AllergicStatusHistory") ? "Ja" : "Nej");
        writeCell(grid, history::kDateCol, kAlignLeftCentre,
                  firstCharacters(ChildText(entry, "AllergicInfoTimestampHistory"), 10));
        writeCell(grid, history::kAuthorCol, kAlignLeftCentre, ChildText(entry, "AllergicInfoByHistory"));
        const std::string reason = HistoryReasonText(ChildText(entry, "AllergicInfoHistory"));
        writeCell(grid, history::kReasonCol, kAlignLeftCentre, reason);
        grid.setRowHeight(row, kDefaultRowHeight * HistoryRowFactor(characterCount(reason)));
    }
}

}  // namespace vistrel::grid
