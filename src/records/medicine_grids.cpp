#include "records/medicine_grids.h"

#include <span>
#include <vector>

#include "core/patient_file.h"
#include "records/grid_rules.h"

namespace vistrel::grid {

namespace {

// What a column of a product row shows.
enum class Content {
    HistoryIcon, NoteIcon, TickBox, Medicine, Prescribed, Dispensings, Packages,
    Id, Atc, RegNr, Dosage,
};

struct ColumnSpec {
    Content content;
    int alignment;  // of each data cell
};

// Picture numbers of a window's list; 0 where the grid has no such column.
struct Icons {
    int ticked, unticked, warning, note, history;
};

constexpr ColumnSpec kMedicationColumns[] = {
    {Content::HistoryIcon, kAlignRightBottom}, {Content::NoteIcon, kAlignRightBottom},
    {Content::TickBox, kAlignRightBottom},     {Content::Medicine, kAlignLeftCentre},
    {Content::Prescribed, kAlignLeftCentre},   {Content::Dispensings, kAlignCentre},
    {Content::Packages, kAlignLeftCentre},     {Content::Id, kAlignLeftCentre},
    {Content::Atc, kAlignLeftCentre},          {Content::RegNr, kAlignLeftCentre},
    {Content::Dosage, kAlignLeftCentre},
};
constexpr Icons kMedicationIcons{medication::kTicked, medication::kUnticked, medication::kWarning,
                                 medication::kNote, medication::kHistory};

constexpr ColumnSpec kNotesColumns[] = {
    {Content::HistoryIcon, kAlignRightBottom}, {Content::NoteIcon, kAlignRightBottom},
    {Content::Medicine, kAlignLeftCentre},     {Content::Prescribed, kAlignLeftCentre},
    {Content::Dispensings, kAlignCentre},      {Content::Packages, kAlignCentre},
    {Content::Id, kAlignLeftCentre},           {Content::Atc, kAlignLeftCentre},
    {Content::RegNr, kAlignLeftCentre},        {Content::Dosage, kAlignLeftCentre},
};
constexpr Icons kNotesIcons{0, 0, notes::kWarning, notes::kNote, notes::kHistory};

// The layouts: icon columns first, then the header cells.
constexpr ColumnLayout kMedicationIconLayout[] = {
    {0, 200, kAlignDefault}, {1, 200, kAlignCentre}, {2, 260, kAlignDefault}};
constexpr HeaderLayout kMedicationHeaders[] = {
    {3, "Läkemedel", 3400, kAlignCentre},
    {4, "Ordinerat", 1080, kAlignCentre},
    {5, "Exp.", 700, kAlignCentre},
    {6, "Förpack.", 1320, kAlignCentre},
    {7, " ID", 0, kAlignCentre},
    {8, " ATC", 0, kAlignCentre},
    {9, " RegNr", 0, kAlignCentre},
    {10, "                       Dosering", 4000, kAlignLeftCentre},
};

constexpr ColumnLayout kNotesIconLayout[] = {{0, 190, kAlignCentre}, {1, 200, kAlignCentre}};
constexpr HeaderLayout kNotesHeaders[] = {
    {2, "Läkemedel", 3400, kAlignCentre},
    {3, "Ordinerat", 1080, kAlignCentre},
    {4, "Exp.", 700, kAlignCentre},
    {5, "Förpack.", 1320, kAlignCentre},
    {6, " ID", 0, kAlignCentre},
    {7, " ATC", 0, kAlignCentre},
    {8, " RegNr", 0, kAlignCentre},
    {9, "Dosering", 4000, kAlignCentre},
};

void setPicture(FlexGrid& grid, const ImageList& images, int n) {
    grid.setCellPicture(images.ListImages(n));
}

// Cell by cell, left to right: alignment, then picture or text.
void writeProductRow(FlexGrid& grid, const xml::Node& product, std::span<const ColumnSpec> columns,
                     const ImageList& images, const Icons& icons) {
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        grid.setCol(c);
        grid.setCellAlignment(columns[c].alignment);
        switch (columns[c].content) {
        case Content::HistoryIcon:
            if (ChildIsOne(product, "AllergicHistory"))
                setPicture(grid, images, icons.history);
            break;
        case Content::NoteIcon:
            if (ChildIsOne(product, "Allergic"))
                setPicture(grid, images, icons.warning);
            else if (!ChildText(product, "ExtendedMedicalInfo").empty())
                setPicture(grid, images, icons.note);
            break;
        case Content::TickBox:
            setPicture(grid, images, ChildIsOne(product, "Checked") ? icons.ticked : icons.unticked);
            break;
        case Content::Medicine: {
            std::string text = ChildText(product, "ProductName");
            for (const char* part : {"Form", "Str", "CompanyName"}) {
                text += ' ';
                text += ChildText(product, part);
            }
            grid.setText(text);
            break;
        }
        case Content::Prescribed: grid.setText(ChildText(product, "PrescribedTimestamp")); break;
        case Content::Dispensings: grid.setText(ChildText(product, "DispensingRepeatNumber") + " ggr"); break;
        case Content::Packages: {
            const xml::Node size = product.child("PackageSize");
            grid.setText(size ? ChildText(product, "NumberOfPackages") + " X " + size.text() : std::string());
            break;
        }
        case Content::Id: grid.setText(ChildText(product, "ID")); break;
        case Content::Atc: grid.setText(ChildText(product, "ATCcode")); break;
        case Content::RegNr: grid.setText(ChildText(product, "RegNr")); break;
        case Content::Dosage: grid.setText(ChildText(product, "UnstructuredDosageAdmin")); break;
        }
    }
}

// Rows `written`+1 on, one per product, appending rows as needed. Returns
// the number of rows written in all.
int fillRows(FlexGrid& grid, int written, const std::vector<xml::Node>& products,
             std::span<const ColumnSpec> columns, const ImageList& images, const Icons& icons) {
    for (const xml::Node& product : products) {
        ++written;
        if (written > grid.Rows() - 1)
            grid.AddItem("");
        grid.setRow(written);
        writeProductRow(grid, product, columns, images, icons);
    }
    return written;
}

void resetGrid(AppContext& ctx, FlexGrid& grid, void (*createStructure)(FlexGrid&)) {
    UpdateBatch batch(grid);
    grid.Clear();
    CreateStructureReported(ctx, [&] { createStructure(grid); });
}

}  // namespace

// ---- medication grid ----

FlexGrid NewMedicationGrid() {
    return FlexGrid(medication::kRows, medication::kCols, medication::kFixedCols);
}

ImageList MedicationImages() {
    return ImageList({":/grid/ticked.png", ":/grid/unticked.png", ":/grid/warning.png",
                      ":/grid/note_alt.png", ":/grid/history_alt.png", ":/grid/note.png",
                      ":/grid/history.png"});
}

void CreateMedicationGridStructure(FlexGrid& grid) {
    ApplyLayout(grid, kMedicationIconLayout, kMedicationHeaders);
}

void ResetMedicationGrid(AppContext& ctx, FlexGrid& grid) {
    resetGrid(ctx, grid, CreateMedicationGridStructure);
}

void FillMedicationRows(FlexGrid& grid, const xml::Document& doc, const ImageList& images,
                        bool includeTakenOut) {
    UpdateBatch batch(grid);
    const int current = fillRows(grid, 0, patient::CurrentProducts(doc), kMedicationColumns, images,
                                 kMedicationIcons);
    // Taken-out rows never take part in the colouring.
    MarkEqualAtcRows(grid, current, medication::kAtcCol);
    if (includeTakenOut)
        fillRows(grid, current, patient::NotCurrentProducts(doc), kMedicationColumns, images,
                 kMedicationIcons);
}

bool AnyProductAllergic(const xml::Document& doc) {
    for (const xml::Node& product : patient::AllProducts(doc))
        if (ChildIsOne(product, "Allergic"))
            return true;
    return false;
}

// ---- notes grid ----

FlexGrid NewNotesGrid() {
    return FlexGrid(notes::kRows, notes::kCols, notes::kFixedCols);
}

ImageList NotesImages() {
    return ImageList({":/notes/warning.png", ":/notes/note.png", ":/notes/history.png"});
}

void CreateNotesGridStructure(FlexGrid& grid) {
    ApplyLayout(grid, kNotesIconLayout, kNotesHeaders);
}

void ResetNotesGrid(AppContext& ctx, FlexGrid& grid) {
    resetGrid(ctx, grid, CreateNotesGridStructure);
}

void FillNotesRows(FlexGrid& grid, const xml::Document& doc, const ImageList& images) {
    UpdateBatch batch(grid);
    const int listed = fillRows(grid, 0, patient::NotedProducts(doc), kNotesColumns, images, kNotesIcons);
    MarkEqualAtcRows(grid, listed, notes::kAtcCol);
}

}  // namespace vistrel::grid
