/*
 * Checks the medication grid, the notes grid and AnyProductAllergic against patient documents
 * built in memory. Each fixture makes its grid and image list once, and show() always resets the
 * layout before filling, so a fill writes into the header and rows the reset left.
 * FillMedicationRows lists current products (Checked reading exactly 1) first and, when asked,
 * taken-out ones (exactly 0) after them, then scans every Product for the warning it returns.
 * FillNotesRows lists one row per noted medicine. Both grids only grow: a refill blanks the rows
 * it no longer uses instead of removing them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patient_xml.h"
#include "records/medicine_grids.h"
#include "test_app.h"

using namespace vistrel;
using namespace vistrel::grid;
using test::patientDoc;
using test::productXml;

namespace {

// Expected header text, width and alignment of one column; bold is expected exactly when the
// alignment is not kAlignDefault.
struct HeaderCase {
    int col;
    std::string text;
    int width;
    int alignment;  // kAlignDefault: an untitled, unformatted header cell
};

// Asserts the column count first, so every column has a case and the loop never asks for a column
// the grid lacks.
void expectLayout(const FlexGrid& g, const std::vector<HeaderCase>& cases) {
    ASSERT_EQ(static_cast<int>(cases.size()), g.Cols());
    for (const HeaderCase& c : cases) {
        const Cell& h = g.cellAt(0, c.col);
        EXPECT_EQ(h.text, c.text) << c.col;
        EXPECT_EQ(g.ColWidth(c.col), c.width) << c.col;
        EXPECT_EQ(h.alignment, c.alignment) << c.col;
        EXPECT_EQ(h.bold, c.alignment != kAlignDefault) << c.col;
    }
}

std::vector<int> cellAlignments(const FlexGrid& g, int row) {
    std::vector<int> out;
    for (int c = 0; c < g.Cols(); ++c)
        out.push_back(g.cellAt(row, c).alignment);
    return out;
}

// A row counts as blank only if no cell has text, a picture or a colour other than kDefaultColor,
// which is what a refill must leave in the rows it no longer uses.
bool rowIsBlank(const FlexGrid& g, int row) {
    for (int c = 0; c < g.Cols(); ++c) {
        const Cell& cell = g.cellAt(row, c);
        if (!cell.text.empty() || cell.picture || cell.foreColor != kDefaultColor)
            return false;
    }
    return true;
}

// Every cell, the zero-width ones included, must be kRed.
bool rowIsRed(const FlexGrid& g, int row) {
    for (int c = 0; c < g.Cols(); ++c)
        if (g.cellAt(row, c).foreColor != kRed)
            return false;
    return true;
}

// Builds count products with distinct IDs S_0, S_1 and so on, all sharing one ATC code, so that
// every listed row is red.
std::string products(int count, const std::string& atc) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += productXml({{"ID", "S_" + std::to_string(i)}, {"ATCcode", atc}});
    return out;
}

struct Medication : ::testing::Test {
    test::TestApp app;
    FlexGrid grid = NewMedicationGrid();
    ImageList images = MedicationImages();

    // With includeTakenOut true, taken-out products follow the current ones.
    void show(const xml::Document& doc, bool includeTakenOut = true) {
        ResetMedicationGrid(app.ctx, grid);
        FillMedicationRows(grid, doc, images, includeTakenOut);
    }
    Picture picture(int row, int col) const { return grid.cellAt(row, col).picture; }
};

}  // namespace

// A fresh grid has 14 rows and two fixed columns. After the reset, columns 0 to 2 are narrow
// untitled columns for pictures, columns 7 to 9 are hidden by zero width, and the current cell is
// row 0, column 10.
TEST_F(Medication, LayoutHasItsHeadersWidthsAndAlignments) {
    EXPECT_EQ(grid.Rows(), 14);
    EXPECT_EQ(grid.FixedCols(), 2);
    ResetMedicationGrid(app.ctx, grid);
    expectLayout(grid, {{0, "", 200, kAlignDefault},
                        {1, "", 200, kAlignDefault},
                        {2, "", 260, kAlignDefault},
                        {3, "Läkemedel", 3400, kAlignCentre},
                        {4, "Ordinerat", 1080, kAlignCentre},
                        {5, "Exp.", 700, kAlignCentre},
                        {6, "Förpack.", 1320, kAlignCentre},
                        {7, " ID", 0, kAlignCentre},
                        {8, " ATC", 0, kAlignCentre},
                        {9, " RegNr", 0, kAlignCentre},
                        {10, "                       Dosering", 4000, kAlignLeftCentre}});
    // Only column 1 carries a column alignment; the rest keep the default.
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_EQ(grid.ColAlignment(c), c == 1 ? kAlignCentre : kAlignDefault) << c;
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), 10);
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(Medication, AFailingLayoutIsReportedAndTheCallerGoesOn) {
    // With only six columns the reset fails when it reaches a column the grid lacks. The failure
    // is shown as one critical message box instead of escaping, so the call returns normally.
    FlexGrid narrow(14, 6, 2);
    ResetMedicationGrid(app.ctx, narrow);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Kunde inte skapa struktur för flexgrid: Ogiltigt kolumnvärde");
    EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(narrow.TextMatrix(0, 5), "Exp.");  // what was done before the failure stays
}

// A_1, B_1 and D_1 are current and fill rows 1 to 3 in file order, while C_1 has Checked 0 and
// comes after them in row 4. The Läkemedel cell joins ProductName, Form, Str and CompanyName with
// blanks, so D_1's empty name leaves a leading blank.
TEST_F(Medication, RowsShowCurrentProductsThenTakenOutOnes) {
    const xml::Document doc = patientDoc(
        productXml({{"ID", "A_1"}, {"Allergic", "1"}, {"ExtendedMedicalInfo", "obs"}, {"AllergicHistory", "1"},
                    {"ATCcode", "N02"}, {"RegNr", "11"}}) +
        productXml({{"ID", "B_1"}, {"ExtendedMedicalInfo", "en not"}, {"ATCcode", "C07"}}, {"PackageSize"}) +
        productXml({{"ID", "C_1"}, {"Checked", "0"}, {"ATCcode", "N02"}, {"PackageSize", ""}}) +
        productXml({{"ID", "D_1"}, {"ATCcode", "N02"}, {"ProductName", ""}}));
    show(doc);

    const std::vector<std::string> first = {"", "", "", "Alvedon Tablett 500 mg Bolaget AB", "2024-03-05 14:05",
                                            "3 ggr", "2 X 100 st", "A_1", "N02", "11", "1 vid behov"};
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_EQ(grid.TextMatrix(1, c), first[static_cast<std::size_t>(c)]) << c;
    // Every cell of a data row gets its own alignment, the zero-width columns included.
    EXPECT_EQ(cellAlignments(grid, 1), (std::vector<int>{8, 8, 8, 1, 1, 4, 1, 1, 1, 1, 1}));
    // Column 0 shows the history picture, column 1 a warning or else a note picture, and column 2
    // a ticked or unticked box from Checked.
    EXPECT_EQ(picture(1, 0), images.ListImages(medication::kHistory));
    EXPECT_EQ(picture(1, 1), images.ListImages(medication::kWarning));  // the warning wins over the note
    EXPECT_EQ(picture(1, 2), images.ListImages(medication::kTicked));

    EXPECT_EQ(grid.TextMatrix(2, 7), "B_1");
    EXPECT_EQ(picture(2, 0), nullptr);
    EXPECT_EQ(picture(2, 1), images.ListImages(medication::kNote));
    EXPECT_EQ(grid.TextMatrix(2, 6), "");  // no PackageSize element

    EXPECT_EQ(grid.TextMatrix(3, 7), "D_1");
    EXPECT_EQ(grid.TextMatrix(3, 3), " Tablett 500 mg Bolaget AB");
    EXPECT_EQ(picture(3, 1), nullptr);

    EXPECT_EQ(grid.TextMatrix(4, 7), "C_1");
    EXPECT_EQ(picture(4, 2), images.ListImages(medication::kUnticked));
    EXPECT_EQ(grid.TextMatrix(4, 6), "2 X ");  // an empty PackageSize

    // Equal codes among current products only.
    EXPECT_TRUE(rowIsRed(grid, 1));
    EXPECT_FALSE(rowIsRed(grid, 2));
    EXPECT_TRUE(rowIsRed(grid, 3));
    // C_1 shares N02 with the red rows but is taken out, so it keeps the default colour.
    EXPECT_EQ(grid.cellAt(4, 3).foreColor, kDefaultColor);
    // Rows after the last product stay blank, and the grid keeps its 14 rows.
    EXPECT_TRUE(rowIsBlank(grid, 5));
    EXPECT_EQ(grid.Rows(), 14);

    // Without taken-out products, C_1 is not listed and row 4 stays blank.
    show(doc, false);
    EXPECT_EQ(grid.TextMatrix(3, 7), "D_1");
    EXPECT_TRUE(rowIsBlank(grid, 4));
}

// Entries as a program other than this one may write them: every Checked
// child counts for the lists, a text in pieces shows whole, and only the
// first element of a name shows.
TEST_F(Medication, OddEntriesAreListedAndShownAsTheSelectionsReadThem) {
    const xml::Document doc = patientDoc(
        // Checked "0" first, then "1": current and taken out, its box empty.
        productXml({{"ID", "BOTH"}, {"Checked", "0</Checked><Checked>1"}}) +
        // Pieces: a comment, a CDATA section, an element inside a text.
        productXml({{"ID", "PIECES"}, {"ProductName", "Alve<!--x-->don"}, {"Form", "<![CDATA[Tab & lett]]>"},
                    {"Str", "5<b>00</b> mg"}, {"Checked", "1"}}) +
        // A processing instruction named as a field, then the field twice.
        productXml({{"ID", "TWICE"}, {"Vnr", "1</Vnr><?ProductName fel?><?Checked 1?><Vnr>2"},
                    {"ATCcode", "A01</ATCcode><ATCcode>B02"}, {"Checked", "0"}}) +
        // Blanks around a 1 make no current entry, though the box reads it as one.
        productXml({{"ID", "BLANKS"}, {"Checked", " 1 "}, {"Allergic", "0"}}) +
        // The children in another order.
        "<Product><AllergicHistory>0</AllergicHistory><Allergic>1</Allergic><Checked>1</Checked>"
        "<UnstructuredDosageAdmin>d</UnstructuredDosageAdmin><TimeUnit>v</TimeUnit>"
        "<DispensingRepeatNumber>2</DispensingRepeatNumber><PrescribedTimestamp>t</PrescribedTimestamp>"
        "<PackageSize>p</PackageSize><NumberOfPackages>n</NumberOfPackages><RegNr>r</RegNr><ATCcode>a</ATCcode>"
        "<Str>s</Str><Form>f</Form><CompanyName>c</CompanyName><ProductName>m</ProductName>"
        "<ExtendedMedicalInfo/><ID>TURNED</ID></Product>");
    // Current entries are those with a Checked child reading exactly 1, and taken-out ones those
    // with one reading exactly 0. So BOTH is listed twice and BLANKS not at all.
    show(doc);
    const std::vector<std::string> ids = {"BOTH", "PIECES", "TURNED", "BOTH", "TWICE"};
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(grid.TextMatrix(r, 7), ids[static_cast<std::size_t>(r - 1)]) << r;
    EXPECT_TRUE(rowIsBlank(grid, 6));
    const std::vector<std::string> turned = {"", "", "", "m f s c", "t", "2 ggr", "n X p", "TURNED", "a", "r", "d"};
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_EQ(grid.TextMatrix(3, c), turned[static_cast<std::size_t>(c)]) << c;
    // TURNED has Allergic 1 and an empty note, so column 1 shows the warning whatever the order of
    // its children.
    EXPECT_EQ(picture(3, 1), images.ListImages(medication::kWarning));
    // The tick box reads the first Checked child, so BOTH shows unticked even in its current row.
    EXPECT_EQ(picture(1, 2), images.ListImages(medication::kUnticked));
    EXPECT_EQ(picture(2, 2), images.ListImages(medication::kTicked));
    // The comment is dropped, the CDATA text is kept unescaped, and the inner element's text is
    // joined in.
    EXPECT_EQ(grid.TextMatrix(2, 3), "Alvedon Tab & lett 500 mg Bolaget AB");
    EXPECT_EQ(grid.TextMatrix(5, 3), "Alvedon Tablett 500 mg Bolaget AB");
    // Only the first ATCcode of TWICE shows, and the processing instruction named ProductName is
    // not taken for that field.
    EXPECT_EQ(grid.TextMatrix(5, 8), "A01");
}

// An entry anywhere in the file is listed, in file order, as //Product
// finds it.
TEST_F(Medication, AnEntryAnywhereInTheFileIsListedInFileOrder) {
    const std::string a = productXml({{"ID", "A"}});
    const std::string b = productXml({{"ID", "B"}});
    const std::string inNote = productXml({{"ID", "OUTER"}, {"ExtendedMedicalInfo", b}});
    struct Case {
        std::string xml;
        std::vector<std::string> ids;
    } cases[] = {
        {"<Patient><PatientData>" + b + "</PatientData><MedicalList>" + a + "</MedicalList></Patient>", {"B", "A"}},
        {"<Patient><PatientData/><MedicalList>" + inNote + a + "</MedicalList></Patient>", {"OUTER", "B", "A"}},
        {"<Patient><MedicalList>" + a + "<Group>" + b + "</Group></MedicalList></Patient>", {"A", "B"}},
        {"<Patient><MedicalList>" + a + "</MedicalList><History><MedicalList>" + b +
             "</MedicalList></History></Patient>",
         {"A", "B"}},
        {"<Patient><MedicalList>" + a + "</MedicalList><MedicalList>" + b + "</MedicalList></Patient>", {"A", "B"}},
    };
    // Each case loads its own text, placing products under PatientData, inside another product's
    // note, in a nested group or in a second MedicalList.
    for (const Case& c : cases) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadXml(c.xml)) << doc.parseReason();
        show(doc);
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(grid.TextMatrix(static_cast<int>(i) + 1, 7), c.ids[i]) << c.xml;
        EXPECT_TRUE(rowIsBlank(grid, static_cast<int>(c.ids.size()) + 1)) << c.xml;
    }
}

// The note buttons look at every entry in file order: the first that has
// a warning, or whose flag reads as no number, decides, after every row is
// filled.
TEST_F(Medication, TheWarningOfAnyEntryDecidesInFileOrderOnceTheRowsAreFilled) {
    // Case by case: the first entry's Allergic 1 decides true before the later x is read. An x
    // first raises kTypeMismatch even though a 1 follows, a missing Allergic raises kObjectNotSet,
    // and an entry with the default flag gives false. None of these entries is listed, since
    // includeTakenOut is false and none has Checked 1.
    struct Case {
        std::string products;
        int error;  // 0: none
        bool warning;
    } cases[] = {
        {productXml({{"ID", "1"}, {"Checked", "0"}, {"Allergic", "1"}}) +
             productXml({{"ID", "2"}, {"Checked", "0"}, {"Allergic", "x"}}),
         0, true},
        {productXml({{"ID", "1"}, {"Checked", "0"}, {"Allergic", "x"}}) +
             productXml({{"ID", "2"}, {"Checked", "0"}, {"Allergic", "1"}}),
         err::kTypeMismatch, false},
        {productXml({{"ID", "1"}, {"Checked", "2"}}, {"Allergic"}), err::kObjectNotSet, false},
        {productXml({{"ID", "1"}, {"Checked", "2"}}), 0, false},
        // An empty entry inside an entry is one more entry, without a flag.
        {productXml({{"ID", "1"}, {"Checked", "0"}, {"Vnr", "1</Vnr><Product/><Vnr>2"}}), err::kObjectNotSet, false},
        {productXml({{"ID", "1"}, {"Checked", "0"}, {"Vnr", "1</Vnr><Product>x</Product><Vnr>2"}}),
         err::kObjectNotSet, false},
    };
    for (const Case& c : cases) {
        // The one listed entry comes last.
        const xml::Document doc = patientDoc(c.products + productXml({{"ID", "3"}}));
        ResetMedicationGrid(app.ctx, grid);
        bool warning = false;
        // When the scan raises an error the lambda never assigns warning, which therefore stays
        // false as the cases expect.
        EXPECT_EQ(test::errorOf([&] { warning = FillMedicationRows(grid, doc, images, false); }), c.error)
            << c.products;
        EXPECT_EQ(warning, c.warning) << c.products;
        EXPECT_EQ(grid.TextMatrix(1, 7), "3") << "every row is filled first";
    }
}

TEST_F(Medication, GrowsOneRowAtATimeAndARefillLeavesLaterRowsEmpty) {
    // The grid starts with 14 rows, 13 of them for data; twenty products add one row each beyond
    // that, ending at 21.
    show(patientDoc(products(20, "N02")));
    EXPECT_EQ(grid.Rows(), 21);
    EXPECT_EQ(grid.TextMatrix(20, 7), "S_19");
    EXPECT_TRUE(rowIsRed(grid, 20));

    // The refill keeps all 21 rows and blanks rows 3 to 20, colours and pictures included, while
    // the reset rewrites the header.
    show(patientDoc(products(2, "N02")));
    EXPECT_EQ(grid.Rows(), 21);
    EXPECT_TRUE(rowIsRed(grid, 2));
    for (int r = 3; r <= 20; ++r)
        EXPECT_TRUE(rowIsBlank(grid, r)) << r;
    EXPECT_EQ(grid.TextMatrix(0, 3), "Läkemedel");
}

TEST_F(Medication, AProductThatCannotBeShownStopsTheFillWithEarlierRowsKept) {
    // Each case damages the middle product by dropping a child or by giving a flag that is not a
    // number. The error stops the fill, so NEVER, which comes after it, is not shown.
    struct Case {
        std::map<std::string, std::string> values;
        std::set<std::string> omit;
        int number;
    } cases[] = {
        {{}, {"ProductName"}, err::kObjectNotSet},
        {{}, {"ID"}, err::kObjectNotSet},
        {{{"PackageSize", "10"}}, {"NumberOfPackages"}, err::kObjectNotSet},
        {{}, {"AllergicHistory"}, err::kObjectNotSet},
        {{{"Allergic", "x"}}, {}, err::kTypeMismatch},
        {{{"AllergicHistory", ""}}, {}, err::kTypeMismatch},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> bad = c.values;
        bad["ID"] = "BAD";
        const xml::Document doc = patientDoc(productXml({{"ID", "OK"}}) + productXml(bad, c.omit) +
                                             productXml({{"ID", "NEVER"}}));
        ResetMedicationGrid(app.ctx, grid);
        EXPECT_EQ(test::errorOf([&] { FillMedicationRows(grid, doc, images, true); }), c.number);
        EXPECT_EQ(grid.TextMatrix(1, 7), "OK");
        EXPECT_EQ(grid.TextMatrix(2, 7), "");  // stopped before the ID cell
        EXPECT_TRUE(rowIsBlank(grid, 3));
    }
    // Without a PackageSize the number of packages is never read.
    ResetMedicationGrid(app.ctx, grid);
    FillMedicationRows(grid, patientDoc(productXml({}, {"PackageSize", "NumberOfPackages"})), images, true);
    EXPECT_EQ(grid.TextMatrix(1, 6), "");
}

// Looks at every Product, whatever its Checked, and returns true once any Allergic reads as the
// number 1, so 01 counts. No products gives false, and an empty flag raises kTypeMismatch.
TEST(AnyProductAllergic, CountsCurrentAndTakenOutProducts) {
    struct Case {
        std::string products;
        bool allergic;
    } cases[] = {
        {"", false},
        {productXml({}) + productXml({{"Allergic", "0"}, {"Checked", "0"}}), false},
        {productXml({}) + productXml({{"Allergic", "1"}, {"Checked", "0"}}), true},
        {productXml({{"Allergic", "01"}}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnyProductAllergic(patientDoc(c.products)), c.allergic) << c.products;
    EXPECT_EQ(test::errorOf([] { AnyProductAllergic(patientDoc(productXml({{"Allergic", ""}}))); }),
              err::kTypeMismatch);
}

namespace {

struct Notes : ::testing::Test {
    test::TestApp app;
    FlexGrid grid = NewNotesGrid();
    ImageList images = NotesImages();

    void show(const xml::Document& doc) {
        ResetNotesGrid(app.ctx, grid);
        FillNotesRows(grid, doc, images);
    }
};

}  // namespace

// The notes grid starts with 11 rows. After the reset it has ten columns, the first two untitled
// and centred, columns 6 to 8 hidden, and the current cell at row 0, column 9.
TEST_F(Notes, LayoutHasItsHeadersWidthsAndAlignments) {
    EXPECT_EQ(grid.Rows(), 11);
    ResetNotesGrid(app.ctx, grid);
    expectLayout(grid, {{0, "", 190, kAlignDefault},
                        {1, "", 200, kAlignDefault},
                        {2, "Läkemedel", 3400, kAlignCentre},
                        {3, "Ordinerat", 1080, kAlignCentre},
                        {4, "Exp.", 700, kAlignCentre},
                        {5, "Förpack.", 1320, kAlignCentre},
                        {6, " ID", 0, kAlignCentre},
                        {7, " ATC", 0, kAlignCentre},
                        {8, " RegNr", 0, kAlignCentre},
                        {9, "Dosering", 4000, kAlignCentre}});
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_EQ(grid.ColAlignment(c), c <= 1 ? kAlignCentre : kAlignDefault) << c;
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Col(), 9);
}

// N1, N3, N5 and N6 each have a note or a warning and are listed. N2 shares RegNr 10 with N1, and
// only N1 is listed. N4 has only a history flag and is not listed. N5 is taken out and still
// listed.
TEST_F(Notes, ListsTheNewestEntryOfEachNotedMedicine) {
    show(patientDoc(
        productXml({{"ID", "N1"}, {"RegNr", "10"}, {"ExtendedMedicalInfo", "a"}, {"ATCcode", "X"}}) +
        productXml({{"ID", "N2"}, {"RegNr", "10"}, {"Allergic", "1"}}) +
        productXml({{"ID", "N3"}, {"RegNr", "20"}, {"Allergic", "1"}, {"ExtendedMedicalInfo", "b"},
                    {"ATCcode", "Z"}}) +
        productXml({{"ID", "N4"}, {"RegNr", "30"}, {"AllergicHistory", "1"}}) +
        productXml({{"ID", "N5"}, {"RegNr", "40"}, {"ExtendedMedicalInfo", "c"}, {"AllergicHistory", "1"},
                    {"ATCcode", "X"}, {"Checked", "0"}}) +
        productXml({{"ID", "N6"}, {"RegNr", "50"}, {"ExtendedMedicalInfo", "d"}, {"ATCcode", "Y"}})));

    const std::vector<std::string> ids = {"N1", "N3", "N5", "N6"};
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(grid.TextMatrix(static_cast<int>(i) + 1, notes::kIdCol), ids[i]);
    EXPECT_TRUE(rowIsBlank(grid, 5));

    const std::vector<std::string> first = {"", "", "Alvedon Tablett 500 mg Bolaget AB", "2024-03-05 14:05",
                                            "3 ggr", "2 X 100 st", "N1", "X", "10", "1 vid behov"};
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_EQ(grid.TextMatrix(1, c), first[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(cellAlignments(grid, 1), (std::vector<int>{8, 8, 1, 1, 4, 4, 1, 1, 1, 1}));

    // N1 has a note only, N3 a warning and N5 a history flag; N1, without a history flag, has no
    // picture in column 0.
    EXPECT_EQ(grid.cellAt(1, 1).picture, images.ListImages(notes::kNote));
    EXPECT_EQ(grid.cellAt(2, 1).picture, images.ListImages(notes::kWarning));
    EXPECT_EQ(grid.cellAt(3, 0).picture, images.ListImages(notes::kHistory));
    EXPECT_EQ(grid.cellAt(1, 0).picture, nullptr);

    // Red marks listed rows that share an ATC code, taken-out N5 included: N1 and N5 share X,
    // while N3 and N6 stand alone.
    EXPECT_TRUE(rowIsRed(grid, 1));
    EXPECT_FALSE(rowIsRed(grid, 2));
    EXPECT_TRUE(rowIsRed(grid, 3));
    EXPECT_FALSE(rowIsRed(grid, 4));
}

// Ten data rows fit the starting grid, so the eleventh product adds row 11. An empty refill keeps
// all twelve rows and blanks them.
TEST_F(Notes, ElevenListedMedicinesAddARowThatStays) {
    std::string many;
    for (int i = 0; i < 11; ++i)
        many += productXml({{"ID", "S" + std::to_string(i)}, {"RegNr", std::to_string(i)},
                            {"ExtendedMedicalInfo", "n"}, {"ATCcode", std::to_string(i)}});
    show(patientDoc(many));
    EXPECT_EQ(grid.Rows(), 12);
    EXPECT_EQ(grid.TextMatrix(11, notes::kIdCol), "S10");
    show(patientDoc(""));
    EXPECT_EQ(grid.Rows(), 12);
    for (int r = 1; r < 12; ++r)
        EXPECT_TRUE(rowIsBlank(grid, r)) << r;
}
