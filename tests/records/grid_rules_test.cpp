/*
 * Tests the grid helpers. SelectFlexGridRow highlights a whole row or switches the highlight off.
 * FindFlexGridID searches an ID column, then a RegNr column, and leaves the current cell on the
 * match. CellShows compares the current cell's picture with an ImageList entry, and
 * MarkEqualAtcRows paints red each taking part row whose code equals another's. The local helpers
 * fill a column, read which rows are red and apply the pairwise rule directly for comparison.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records/grid_rules.h"
#include "test_app.h"

using namespace vistrel;
using namespace vistrel::grid;

namespace {

// A grid whose column `col` holds the texts, from row 1.
void putColumn(FlexGrid& g, int col, const std::vector<std::string>& texts) {
    // Text i goes to row i + 1, below the fixed row, and AddItem grows the grid when that row does
    // not exist yet. The current cell ends on the last text written.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (static_cast<int>(i) + 1 > g.Rows() - 1)
            g.AddItem("");
        g.setRow(static_cast<int>(i) + 1);
        g.setCol(col);
        g.setText(texts[i]);
    }
}

// Column 0 gives the row's colour, and every other column must agree with it, so a partly painted
// row fails the test.
std::vector<bool> redRows(const FlexGrid& g) {
    std::vector<bool> out;
    for (int r = 1; r < g.Rows(); ++r) {
        const bool first = g.cellAt(r, 0).foreColor == kRed;
        for (int c = 1; c < g.Cols(); ++c)
            EXPECT_EQ(g.cellAt(r, c).foreColor == kRed, first) << "row " << r << " is partly red";
        out.push_back(first);
    }
    return out;
}

// The rule as stated: every pair of rows compared.
void pairwiseReference(FlexGrid& g, int n, int atcCol) {
    // Pairs are visited with i outer and j inner, so the current cell ends in the last column of
    // the later row of the last equal pair. With no equal pair it is untouched.
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (g.TextMatrix(i, atcCol) == g.TextMatrix(j, atcCol))
                for (int row : {i, j})
                    for (int c = 0; c < g.Cols(); ++c) {
                        g.setRow(row);
                        g.setCol(c);
                        g.setCellForeColor(kRed);
                    }
}

}  // namespace

TEST(SelectFlexGridRow, HighlightsTheWholeRowFromTheFirstFreeColumn) {
    // With 11 columns and 2 fixed, selecting row 4 puts the current cell at (4, 2), stretches
    // ColSel to 10 and sets the highlight to 1.
    FlexGrid g(6, 11, 2);
    g.setCol(7);
    g.setHighLight(0);
    SelectFlexGridRow(g, 4);
    EXPECT_EQ(g.HighLight(), 1);
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.ColSel(), 10);
}

TEST(SelectFlexGridRow, RowZeroOnlySwitchesTheHighlightOff) {
    FlexGrid g(6, 11, 2);
    g.setRow(3);
    g.setCol(5);
    g.setColSel(9);
    // Row 0 only turns the highlight off. Row, column and selection keep their values.
    SelectFlexGridRow(g, 0);
    EXPECT_EQ(g.HighLight(), 0);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 5);
    EXPECT_EQ(g.ColSel(), 9);
}

TEST(SelectFlexGridRow, AGridWithoutDataRowsIsLeftAlone) {
    // With only the fixed row, both calls do nothing, including the one for row 3, which does not
    // exist.
    FlexGrid g(1, 5, 1);
    g.setHighLight(0);
    SelectFlexGridRow(g, 0);
    SelectFlexGridRow(g, 3);  // not even an error
    EXPECT_EQ(g.HighLight(), 0);
    EXPECT_EQ(g.Row(), 0);
}

TEST(SelectFlexGridRow, ARowOutsideTheGridIsAnError) {
    FlexGrid g(4, 5, 1);
    // Row 4 is one past the last of 4 rows.
    EXPECT_EQ(test::errorOf([&] { SelectFlexGridRow(g, 4); }), kInvalidRowValue);
}

TEST(FindFlexGridID, FindsTheUpperOfTwoEqualIdsInTheIdColumn) {
    FlexGrid g(6, 10, 2);
    // The texts fill rows 1 to 4, so b sits in rows 2 and 4, and the search stops at the first.
    putColumn(g, 6, {"a", "b", "c", "b"});
    g.setHighLight(0);
    EXPECT_TRUE(FindFlexGridID(g, "b", 6));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 6);
    EXPECT_EQ(g.HighLight(), 0);  // highlighting is the caller's next step
    // HighlightCurrentRow keeps the found row and spans the free columns 2 to 9.
    HighlightCurrentRow(g);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.ColSel(), 9);
    EXPECT_EQ(g.HighLight(), 1);
}

TEST(FindFlexGridID, ComparesExactly) {
    FlexGrid g(4, 8, 2);
    // Case and a leading blank count, so only row 3 holds exactly id1.
    putColumn(g, 7, {"ID1", " id1", "id1"});
    EXPECT_TRUE(FindFlexGridID(g, "id1", 7));
    EXPECT_EQ(g.Row(), 3);
}

TEST(FindFlexGridID, AnEmptyIdSwitchesTheHighlightOffAndSearchesNothing) {
    FlexGrid g(6, 10, 2);
    putColumn(g, 6, {"a", ""});
    putColumn(g, 8, {"r", ""});
    g.setRow(1);
    g.setCol(3);
    // Row 2 holds empty texts in both columns, yet an empty ID returns false before any search.
    EXPECT_FALSE(FindFlexGridID(g, "", 6, "", 8));
    EXPECT_EQ(g.HighLight(), 0);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 3);
}

TEST(FindFlexGridID, NoMatchLeavesTheHighlightAndEndsOnTheLastRowOfTheColumnSearchedLast) {
    struct Case {
        bool withRegNr;
        int lastCol;
    } cases[] = {{false, 7}, {true, 9}};
    // Without a RegNr the walk ends on row 4, the grid's last row, in column 7, although column 7
    // holds only two texts. With one, it goes on through column 9 and ends on row 4 there. The
    // highlight and ColSel from the earlier selection remain.
    for (const Case& c : cases) {
        FlexGrid g(5, 11, 2);
        putColumn(g, 7, {"a", "b"});
        putColumn(g, 9, {"r1", "r2", "r3", "r4"});
        SelectFlexGridRow(g, 2);
        const bool found = c.withRegNr ? FindFlexGridID(g, "x", 7, "r9", 9) : FindFlexGridID(g, "x", 7);
        EXPECT_FALSE(found);
        EXPECT_EQ(g.HighLight(), 1);
        EXPECT_EQ(g.ColSel(), 10);
        EXPECT_EQ(g.Row(), 4);
        EXPECT_EQ(g.Col(), c.lastCol);
    }
}

TEST(FindFlexGridID, FallsBackToTheRegNrColumn) {
    FlexGrid g(11, 10, 2);
    putColumn(g, 6, {"id1", "id2", "id3"});
    putColumn(g, 8, {"r1", "r2", "r3"});
    // id9 is absent, so r3 is found at row 3 of column 8. When the ID is present, its column wins.
    EXPECT_TRUE(FindFlexGridID(g, "id9", 6, "r3", 8));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 8);
    EXPECT_TRUE(FindFlexGridID(g, "id2", 6, "r3", 8));  // the ID wins
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 6);
}

TEST(FindFlexGridID, AnEmptyRegNrFindsTheFirstEmptyRow) {
    FlexGrid g(11, 10, 2);
    putColumn(g, 6, {"id1", "id2"});
    putColumn(g, 8, {"r1", "r2"});
    // Column 8 holds texts only in rows 1 and 2, so an empty RegNr stops at row 3.
    EXPECT_TRUE(FindFlexGridID(g, "gone", 6, "", 8));
    EXPECT_EQ(g.Row(), 3);
    // An ID never matches an empty row.
    EXPECT_FALSE(FindFlexGridID(g, "gone", 6));
}

TEST(FindFlexGridID, AGridWithoutDataRowsFindsNothing) {
    FlexGrid g(1, 10, 2);
    // With no data rows, an empty ID leaves the highlight at its starting value.
    EXPECT_FALSE(FindFlexGridID(g, "", 6, "", 8));
    EXPECT_EQ(g.HighLight(), 1);  // not even switched off
}

TEST(CellShows, ComparesTheEntryNotThePicture) {
    FlexGrid g(3, 3, 1);
    ImageList mine({":/grid/ticked.png", ":/grid/unticked.png"});
    ImageList other({":/grid/ticked.png", ":/grid/unticked.png"});
    // CellShows reads the current cell. An unset picture matches no entry, and a Picture from
    // another list with the same resource does not match.
    EXPECT_FALSE(CellShows(g, mine, 1));  // no picture matches no entry
    g.setCellPicture(other.ListImages(1));
    EXPECT_FALSE(CellShows(g, mine, 1));
    g.setCellPicture(mine.ListImages(1));
    EXPECT_TRUE(CellShows(g, mine, 1));
    EXPECT_FALSE(CellShows(g, mine, 2));
    g.Clear();
    g.setCellPicture(mine.ListImages(2));  // a refill sets the same entry again
    EXPECT_TRUE(CellShows(g, mine, 2));
}

TEST(MarkEqualAtcRows, ColoursRowsWithEqualCodes) {
    // Each case gives the codes from row 1, how many rows take part, and the expected red flags.
    // Equality is exact, empty codes count as equal, and rows after taking stay uncoloured even
    // when they repeat a code.
    struct Case {
        std::vector<std::string> codes;
        int taking;  // rows 1..taking take part
        std::vector<bool> red;
    } cases[] = {
        {{"N02", "N02", "N02"}, 3, {true, true, true}},
        {{"N02", "C07", "N02", "A01"}, 4, {true, false, true, false}},
        {{"", ""}, 2, {true, true}},
        {{"N02", "n02"}, 2, {false, false}},
        {{"N02", "N02 "}, 2, {false, false}},
        {{"N02", "C07", "N02"}, 2, {false, false, false}},  // the third row does not take part
        {{"A", "B", "A", "B", "C"}, 5, {true, true, true, true, false}},
        {{"A"}, 1, {false}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        // One row more than the codes for the fixed row, with 11 columns, 2 of them fixed, and the
        // codes in column 8.
        FlexGrid g(static_cast<int>(c.codes.size()) + 1, 11, 2);
        putColumn(g, 8, c.codes);
        MarkEqualAtcRows(g, c.taking, 8);
        EXPECT_EQ(redRows(g), c.red) << ::testing::PrintToString(c.codes);
    }
}

TEST(MarkEqualAtcRows, LeavesTheCurrentCellAsThePairwiseWalkDoes) {
    // The equal pairs are (1, 3), (2, 4) and (5, 6). The last walked is (5, 6), so the cell ends
    // on row 6 in column 4, the last column. With no pair, the cell stays at (2, 1).
    FlexGrid g(7, 5, 1);
    putColumn(g, 4, {"A", "B", "A", "B", "C", "C"});
    g.setRow(1);
    g.setCol(1);
    MarkEqualAtcRows(g, 6, 4);
    EXPECT_EQ(g.Row(), 6);  // the last pair is (5, 6)
    EXPECT_EQ(g.Col(), 4);

    FlexGrid none(4, 5, 1);
    putColumn(none, 4, {"A", "B", "C"});
    none.setRow(2);
    none.setCol(1);
    MarkEqualAtcRows(none, 3, 4);
    EXPECT_EQ(none.Row(), 2);
    EXPECT_EQ(none.Col(), 1);
}

TEST(MarkEqualAtcRows, AgreesWithThePairwiseRuleOnGeneratedGrids) {
    // A fixed seed makes the 300 trials repeatable. Each draws 1 to 40 rows, uses only the first
    // alphabet codes so that small alphabets force repeats, and lets 0 to rows of them take part.
    // The codes include texts that differ only by case, a trailing blank or being empty.
    std::mt19937 rng(20240305);
    const std::vector<std::string> codes = {"", "N02BE01", "n02be01", "C07AB02", "A", "A ", "Å"};
    for (int trial = 0; trial < 300; ++trial) {
        const int rows = std::uniform_int_distribution<int>(1, 40)(rng);
        std::vector<std::string> texts;
        const int alphabet = std::uniform_int_distribution<int>(1, static_cast<int>(codes.size()))(rng);
        for (int i = 0; i < rows; ++i)
            texts.push_back(codes[std::uniform_int_distribution<int>(0, alphabet - 1)(rng)]);
        const int taking = std::uniform_int_distribution<int>(0, rows)(rng);

        // Two equal grids with the same starting cell: one is marked by MarkEqualAtcRows, the
        // other by pairwiseReference, and their colours and final current cell must match.
        FlexGrid fast(rows + 1, 6, 2), slow(rows + 1, 6, 2);
        putColumn(fast, 5, texts);
        putColumn(slow, 5, texts);
        fast.setRow(1);
        slow.setRow(1);
        MarkEqualAtcRows(fast, taking, 5);
        pairwiseReference(slow, taking, 5);
        ASSERT_EQ(redRows(fast), redRows(slow)) << "trial " << trial;
        ASSERT_EQ(fast.Row(), slow.Row()) << "trial " << trial;
        ASSERT_EQ(fast.Col(), slow.Col()) << "trial " << trial;
    }
}
