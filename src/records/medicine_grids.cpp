#include "records/medicine_grids.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/patient_file.h"
#include "platform/error.h"
#include "platform/text.h"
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

// The texts of the children of a product entry that a row shows, read in
// one pass over the entry (the first child of each name), so a long list
// costs one look at each child instead of one search per cell. Each text is
// read when its element is met: it lies beside the element in memory, and a
// long list lies far beyond the processor's caches. The same pass notes
// whether any Checked child reads "1" or "0", as the selections of the
// current and the taken-out entries compare them, and whether any child
// holds more than one piece of text (elements among them).
class RowFields {
public:
    enum Field {
        AllergicHistory, Allergic, ExtendedMedicalInfo, Checked, ProductName, Form, Str,
        CompanyName, PrescribedTimestamp, DispensingRepeatNumber, NumberOfPackages, PackageSize,
        ID, ATCcode, RegNr, UnstructuredDosageAdmin, kCount
    };

    // Texts of more than one piece are kept in `joined`.
    RowFields(const xml::Node& product, std::deque<std::string>& joined) {
        if (!product)
            return;  // every field missing: 91 at the first one read
        int next = 0;  // where the child in the usual order would stand
        // Every look at a node is a call into the parser's library: the
        // type of a node (node_null for none) also says whether there is one.
        pugi::xml_node_type type;
        for (pugi::xml_node c = product.raw().first_child(); (type = c.type()) != pugi::node_null;
             c = c.next_sibling()) {
            // Text, comments and processing instructions: nothing a row
            // shows, nothing inside.
            if (type != pugi::node_element)
                continue;
            const pugi::xml_node first = c.first_child();
            const pugi::xml_node_type firstType = first.type();
            const bool onePiece = firstType == pugi::node_null ||
                                  ((firstType == pugi::node_pcdata || firstType == pugi::node_cdata) &&
                                   first.next_sibling().type() == pugi::node_null);
            nested_ = nested_ || !onePiece;
            const int f = fieldNamed(c.name(), next);
            // An entry inside the entry, empty or text alone, is one more
            // that only the selection finds.
            if (f < 0)
                nested_ = nested_ || sameName(c.name(), "Product");
            if (f < 0 || (seen_[f] && f != Checked))
                continue;
            std::string_view text;
            if (!onePiece)
                text = joined.emplace_back(xml::Node(c).text());
            else if (firstType != pugi::node_null)
                text = first.value();
            if (f == Checked) {
                checkedOne_ = checkedOne_ || text == "1";
                checkedZero_ = checkedZero_ || text == "0";
            }
            if (!seen_[f]) {
                text_[f] = text;
                seen_[f] = true;
            }
        }
    }
    bool has(Field f) const { return seen_[f]; }
    // //Product[Checked = "1"] and //Product[Checked = "0"] select the entry.
    bool current() const { return checkedOne_; }
    bool takenOut() const { return checkedZero_; }
    // 91 when the entry has no such child.
    std::string_view text(Field f) const {
        if (!seen_[f])
            raisePlatform(err::kObjectNotSet);
        return text_[f];
    }
    // Read as a number and compared with 1: 91 when missing, 13 when not a number.
    bool isOne(Field f) const {
        const std::string_view t = text(f);
        if (t == "1" || t == "0")  // as the program writes its flags
            return t == "1";
        return toNumber(t) == 1;
    }
    // Some child holds more than one piece of text, elements perhaps, or is
    // an entry itself.
    bool nested() const { return nested_; }

private:
    // The children of an entry in the order the program writes them, each
    // with the field it gives (-1: none that a row shows).
    struct Child {
        const char* name;
        int field;
    };
    static constexpr Child kOrder[] = {
        {"ID", ID}, {"Vnr", -1}, {"RegNr", RegNr}, {"ProductName", ProductName},
        {"CompanyName", CompanyName}, {"Form", Form}, {"Str", Str}, {"ATCcode", ATCcode},
        {"SubstitutionType", -1}, {"CareCoverageType", -1}, {"NumberOfPackages", NumberOfPackages},
        {"PackageSize", PackageSize}, {"UnstructuredDosageAdmin", UnstructuredDosageAdmin},
        {"DispensingRepeatNumber", DispensingRepeatNumber}, {"TimeValue", -1}, {"TimeUnit", -1},
        {"PrescribedBy", -1}, {"PrescribedTimestamp", PrescribedTimestamp}, {"Checked", Checked},
        {"ExtendedMedicalInfo", ExtendedMedicalInfo}, {"ExtendedMedicalInfoBy", -1},
        {"ExtendedMedicalInfoTimestamp", -1}, {"InsertedBy", -1}, {"InsertedTimestamp", -1},
        {"TakenOutBy", -1}, {"TakenOutTimestamp", -1}, {"Allergic", Allergic},
        {"AllergicHistory", AllergicHistory}};
    static constexpr int kChildren = static_cast<int>(std::size(kOrder));

    // The field a child's name gives, or -1. The name expected next is
    // tried first; otherwise any, by its first letter before anything else.
    // `next` moves on past the name found.
    static int fieldNamed(const char* name, int& next) {
        if (next < kChildren && sameName(name, kOrder[next].name))
            return kOrder[next++].field;
        for (int k = 0; k < kChildren; ++k) {
            if (name[0] == kOrder[k].name[0] && sameName(name + 1, kOrder[k].name + 1)) {
                next = k + 1;
                return kOrder[k].field;
            }
        }
        return -1;
    }
    // Inline: most names differ within a few letters.
    static bool sameName(const char* a, const char* b) {
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    std::string_view text_[kCount];
    bool seen_[kCount] = {};
    bool checkedOne_ = false;
    bool checkedZero_ = false;
    bool nested_ = false;
};

void setPicture(FlexGrid& grid, const ImageList& images, int n) {
    grid.setCellPicture(images.ListImages(n));
}

// Cell by cell, left to right: alignment, then picture or text.
void writeProductRow(FlexGrid& grid, const RowFields& fields, std::span<const ColumnSpec> columns,
                     const ImageList& images, const Icons& icons) {
    using F = RowFields;
    // Scratch text, reused from row to row.
    thread_local std::string line;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        grid.setCol(c);
        grid.setCellAlignment(columns[c].alignment);
        switch (columns[c].content) {
        case Content::HistoryIcon:
            if (fields.isOne(F::AllergicHistory))
                setPicture(grid, images, icons.history);
            break;
        case Content::NoteIcon:
            if (fields.isOne(F::Allergic))
                setPicture(grid, images, icons.warning);
            else if (!fields.text(F::ExtendedMedicalInfo).empty())
                setPicture(grid, images, icons.note);
            break;
        case Content::TickBox:
            setPicture(grid, images, fields.isOne(F::Checked) ? icons.ticked : icons.unticked);
            break;
        case Content::Medicine: {
            line.clear();
            appendIsolated(line, fields.text(F::ProductName));
            for (F::Field part : {F::Form, F::Str, F::CompanyName}) {
                line += ' ';
                appendIsolated(line, fields.text(part));
            }
            grid.setText(line);
            break;
        }
        case Content::Prescribed: grid.setText(fields.text(F::PrescribedTimestamp)); break;
        case Content::Dispensings:
            line.clear();
            appendIsolated(line, fields.text(F::DispensingRepeatNumber));
            line += " ggr";
            grid.setText(line);
            break;
        case Content::Packages:
            line.clear();
            if (fields.has(F::PackageSize)) {
                appendIsolated(line, fields.text(F::NumberOfPackages));
                line += " X ";
                appendIsolated(line, fields.text(F::PackageSize));
            }
            grid.setText(line);
            break;
        case Content::Id: grid.setText(fields.text(F::ID)); break;
        case Content::Atc: grid.setText(fields.text(F::ATCcode)); break;
        case Content::RegNr: grid.setText(fields.text(F::RegNr)); break;
        case Content::Dosage: grid.setText(fields.text(F::UnstructuredDosageAdmin)); break;
        }
    }
}

// Rows `written`+1 on, one per entry, appending rows as needed. Returns
// the number of rows written in all.
template <class Entries, class FieldsOf>
int fillRows(FlexGrid& grid, int written, const Entries& entries, FieldsOf&& fieldsOf,
             std::span<const ColumnSpec> columns, const ImageList& images, const Icons& icons) {
    for (const auto& entry : entries) {
        ++written;
        if (written > grid.Rows() - 1)
            grid.AddItem("");
        grid.setRow(written);
        writeProductRow(grid, fieldsOf(entry), columns, images, icons);
    }
    return written;
}


const RowFields& sameFields(const RowFields* fields) {
    return *fields;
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

bool FillMedicationRows(FlexGrid& grid, const xml::Document& doc, const ImageList& images,
                        bool includeTakenOut) {
    UpdateBatch batch(grid);
    // Each entry's children are looked at once, for its row, for whether it
    // is current or taken out, and for its warning: a long list lies far
    // beyond the processor's caches, and every extra pass fetches it again.
    std::deque<std::string> joined;
    std::vector<RowFields> entries;
    // The entries as the program writes them, each read as it is met;
    // should anything else in the file be or hold a Product, or an entry
    // hold elements in its fields (perhaps an entry), every Product is
    // found as the selection finds them.
    const bool noneElsewhere = patient::VisitProductsInLists(
        doc, [&](const xml::Node& product) { entries.emplace_back(product, joined); });
    if (!noneElsewhere || std::any_of(entries.begin(), entries.end(), [](const RowFields& e) { return e.nested(); })) {
        entries.clear();
        for (const xml::Node& product : patient::AllProducts(doc))
            entries.emplace_back(product, joined);
    }
    std::vector<const RowFields*> current;
    std::vector<const RowFields*> takenOut;
    for (const RowFields& entry : entries) {
        if (entry.current())
            current.push_back(&entry);
        if (entry.takenOut())
            takenOut.push_back(&entry);
    }
    const int listed = fillRows(grid, 0, current, sameFields, kMedicationColumns, images, kMedicationIcons);
    // Taken-out rows never take part in the colouring.
    MarkEqualAtcRows(grid, listed, medication::kAtcCol);
    if (includeTakenOut)
        fillRows(grid, listed, takenOut, sameFields, kMedicationColumns, images, kMedicationIcons);
    for (const RowFields& entry : entries)
        if (entry.isOne(RowFields::Allergic))
            return true;
    return false;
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
    std::deque<std::string> joined;
    const int listed = fillRows(
        grid, 0, patient::NotedProducts(doc),
        [&joined](const xml::Node& product) {
            joined.clear();
            return RowFields(product, joined);
        },
        kNotesColumns, images, kNotesIcons);
    MarkEqualAtcRows(grid, listed, notes::kAtcCol);
}

}  // namespace vistrel::grid
