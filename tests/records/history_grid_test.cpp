/*
 * Checks the allergy-history grid of one medicine. The fixture builds the grid once, and show()
 * always resets it before filling, so each fill starts from the reset layout. FillHistoryRows
 * lists only the history entries whose RegNr equals the one asked for. It maps the status to Ja or
 * Nej, cuts the stamp to a date and gives long reasons taller rows. A missing child, or a status
 * that cannot be read as a number, raises an error and stops the fill.
 */
#include <gtest/gtest.h>

#include <string>

#include "patient_xml.h"
#include "records/history_grid.h"
#include "test_app.h"

using namespace vistrel;
using namespace vistrel::grid;
using test::historyXml;
using test::patientDoc;

namespace {

// Concatenates n copies of s, giving an empty string for n of zero or less; used to build texts
// whose character count differs from their byte count.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct History : ::testing::Test {
    test::TestApp app;
    FlexGrid grid = NewHistoryGrid();

    // Resets before filling so that rows and heights from a previous show() never carry into the
    // next one.
    void show(const std::string& entries, const std::string& regNr) {
        ResetHistoryGrid(app.ctx, grid);
        FillHistoryRows(grid, patientDoc("", entries), regNr);
    }
};

}  // namespace

// Before any reset the grid has two rows, five columns and one fixed column. After the reset,
// column 0 has zero width and an empty, unbolded header, and every titled header is bold and
// centred.
TEST_F(History, LayoutHidesColumnZeroAndTitlesTheOthers) {
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 5);
    EXPECT_EQ(grid.FixedCols(), 1);
    ResetHistoryGrid(app.ctx, grid);
    const char* titles[] = {"", "Ö.käns", "Datum", "Förskrivare", "Beskrivning"};
    const int widths[] = {0, 800, 930, 1930, 3700};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.TextMatrix(0, c), titles[c]);
        EXPECT_EQ(grid.ColWidth(c), widths[c]);
        EXPECT_EQ(grid.cellAt(0, c).bold, c > 0);
        EXPECT_EQ(grid.cellAt(0, c).alignment, c > 0 ? kAlignCentre : kAlignDefault);
    }
    EXPECT_EQ(grid.ColAlignment(0), kAlignCentre);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// The R2 entry is skipped, so the two R1 entries fill rows 1 and 2 in the order they stand in the
// file, giving three rows with the header.
TEST_F(History, ShowsTheMedicinesEntriesInFileOrder) {
    show(historyXml("R1", "0", "Tål det nu", "Dr Berg", "2024-03-06 09:00:00") +
             historyXml("R2", "1", "annan") +
             historyXml("R1", "1", "Utslag", "Dr Ek", "2024-03-05 14:05:33"),
         "R1");
    ASSERT_EQ(grid.Rows(), 3);
    const char* expected[2][4] = {{"Nej", "2024-03-06", "Dr Berg", "Tål det nu"},
                                  {"Ja", "2024-03-05", "Dr Ek", "Utslag"}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(grid.TextMatrix(r, c), expected[r - 1][c - 1]) << r << "," << c;
    // The status column is centred and the three text columns are left-centred.
    EXPECT_EQ(grid.cellAt(1, 1).alignment, kAlignCentre);
    for (int c = 2; c <= 4; ++c)
        EXPECT_EQ(grid.cellAt(1, c).alignment, kAlignLeftCentre);
}

TEST_F(History, StatusOneIsJaAnyOtherNumberNejAndTextStopsTheFill) {
    show(historyXml("R", "1", "a") + historyXml("R", "0", "b") + historyXml("R", "2", "c") +
             historyXml("R", "-1", "d"),
         "R");
    EXPECT_EQ(grid.TextMatrix(1, 1), "Ja");
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(grid.TextMatrix(r, 1), "Nej");

    // An empty status cannot be read as a number. Row 1 is done, and row 2 has already been added
    // when its status fails, so its reason cell stays empty and the third entry is never reached.
    ResetHistoryGrid(app.ctx, grid);
    const xml::Document doc = patientDoc("", historyXml("R", "1", "a") + historyXml("R", "", "b") +
                                                 historyXml("R", "0", "c"));
    EXPECT_EQ(test::errorOf([&] { FillHistoryRows(grid, doc, "R"); }), err::kTypeMismatch);
    EXPECT_EQ(grid.TextMatrix(1, 4), "a");
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 4), "");
}

// This entry holds only RegNr and status, without the reason, signer and stamp children, and that
// gives kObjectNotSet.
TEST_F(History, AnEntryLackingAChildIsAnError) {
    ResetHistoryGrid(app.ctx, grid);
    const xml::Document doc = patientDoc(
        "", "<AllergicHistory><RegNr>R</RegNr><AllergicStatusHistory>1</AllergicStatusHistory></AllergicHistory>");
    EXPECT_EQ(test::errorOf([&] { FillHistoryRows(grid, doc, "R"); }), err::kObjectNotSet);
}

// The cut counts characters, not bytes: a six-character stamp shows whole, and twelve two-byte
// letters become ten whole letters.
TEST_F(History, TheDateIsTheFirstTenCharacters) {
    show(historyXml("R", "1", "", "x", "2024-03-05 14:05:33") + historyXml("R", "1", "", "x", "5/3/24") +
             historyXml("R", "1", "", "x", "ÅÄÖåäöÅÄÖåäö"),
         "R");
    EXPECT_EQ(grid.TextMatrix(1, 2), "2024-03-05");
    EXPECT_EQ(grid.TextMatrix(2, 2), "5/3/24");
    EXPECT_EQ(grid.TextMatrix(3, 2), "ÅÄÖåäöÅÄÖå");
}

// Height is kDefaultRowHeight times a factor: up to 58 characters fit one row, 59 to 115 need two,
// and 116 need three. A line feed is shown as two blanks and counts as two, so 56 letters plus one
// feed make 58 (one row) and 55 plus two feeds make 59 (two rows). An escaped carriage return
// stays as one character.
TEST_F(History, RowsGrowWithTheLengthOfTheReason) {
    struct Case {
        std::string reason;
        std::string shown;
        int factor;
    } cases[] = {
        {std::string(58, 'a'), std::string(58, 'a'), 1},
        {std::string(59, 'a'), std::string(59, 'a'), 2},
        {std::string(115, 'a'), std::string(115, 'a'), 2},
        {std::string(116, 'a'), std::string(116, 'a'), 3},
        {repeat("ö", 58), repeat("ö", 58), 1},  // characters, not bytes
        {std::string(56, 'a') + "\n", std::string(56, 'a') + "  ", 1},
        {std::string(55, 'a') + "\n\n", std::string(55, 'a') + "    ", 2},
        {"a&#13;\nb", "a\r  b", 1},  // a carriage return stays
    };
    for (const Case& c : cases) {
        show(historyXml("R", "1", c.reason), "R");
        EXPECT_EQ(grid.TextMatrix(1, 4), c.shown);
        EXPECT_EQ(grid.RowHeight(1), kDefaultRowHeight * c.factor) << c.reason.size();
    }
}

// The fill for A makes row 1 tall from its 200-character reason, and the refill for B must bring
// the grid back to two rows of default height. An empty regNr matches entries whose RegNr is
// empty. A regNr with no entries leaves one blank data row under the header.
TEST_F(History, ARefillKeepsNothingOfTheEarlierOne) {
    show(historyXml("A", "1", std::string(200, 'x')) + historyXml("A", "0", "b") + historyXml("A", "1", "c"), "A");
    EXPECT_EQ(grid.Rows(), 4);
    show(historyXml("A", "1", "a") + historyXml("B", "0", "only"), "B");
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 4), "only");
    EXPECT_EQ(grid.RowHeight(1), kDefaultRowHeight);

    show(historyXml("A", "1", "a") + historyXml("", "0", "blank"), "");
    EXPECT_EQ(grid.TextMatrix(1, 4), "blank");
    show(historyXml("A", "1", "a"), "none");
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), "");
    EXPECT_EQ(grid.TextMatrix(0, 1), "Ö.käns");
}
