/*
 * Tests FlexGrid, a grid with a fixed row, fixed columns, a current cell and per-cell text,
 * picture, colour, bold and alignment, together with ImageList and change listeners. Cell setters
 * write only to the cell chosen by setRow and setCol. Clear, AddItem and setRows change content
 * and row count while column and row layout settings stay. Out-of-range indexes raise numbered
 * errors. Listeners receive one report per change, or a single Reset for a batch, and a Destroyed
 * report when the grid ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "records/flex_grid.h"
#include "test_app.h"

using namespace vistrel;
using namespace vistrel::grid;

namespace {

// Writes text, picture, colour, bold and alignment into (row, col).
void dress(FlexGrid& g, int row, int col, Picture picture) {
    g.setRow(row);
    g.setCol(col);
    g.setText("t" + std::to_string(row) + std::to_string(col));
    g.setCellPicture(picture);
    g.setCellForeColor(kRed);
    g.setCellFontBold(true);
    g.setCellAlignment(kAlignRightBottom);
}

// A cell counts as blank only when every property that dress sets is back at its default.
bool isBlank(const Cell& c) {
    return c.text.empty() && !c.picture && c.foreColor == kDefaultColor && !c.bold &&
           c.alignment == kAlignDefault;
}

}  // namespace

TEST(FlexGrid, StartsWithRowOneAndTheFirstFreeColumnCurrent) {
    // The constructor takes rows, columns and fixed columns. There is one fixed row, and the
    // current cell starts at the first free row and column, here (1, 2).
    FlexGrid g(14, 11, 2);
    EXPECT_EQ(g.Rows(), 14);
    EXPECT_EQ(g.Cols(), 11);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 2);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.RowHeight(5), kDefaultRowHeight);
}

TEST(FlexGrid, CellWritesGoToTheCurrentCellOnly) {
    FlexGrid g(4, 3, 1);
    ImageList images({":/a.png"});
    // Only (2, 1) is written, and the loop checks that every other cell, fixed ones included, is
    // still blank.
    dress(g, 2, 1, images.ListImages(1));
    EXPECT_EQ(g.TextMatrix(2, 1), "t21");
    EXPECT_EQ(g.Text(), "t21");
    EXPECT_EQ(g.CellPicture(), images.ListImages(1));
    EXPECT_EQ(g.CellForeColor(), kRed);
    EXPECT_TRUE(g.CellFontBold());
    EXPECT_EQ(g.CellAlignment(), kAlignRightBottom);
    for (int r = 0; r < g.Rows(); ++r) {
        for (int c = 0; c < g.Cols(); ++c) {
            if (r != 2 || c != 1) {
                EXPECT_TRUE(isBlank(g.cellAt(r, c))) << r << "," << c;
            }
        }
    }
}

TEST(FlexGrid, ClearEmptiesEveryCellButKeepsTheShape) {
    FlexGrid g(5, 4, 2);
    ImageList images({":/a.png"});
    // Row r is dressed in column r % 4, so rows 0 to 4 touch columns 0, 1, 2, 3 and 0.
    for (int r = 0; r < 5; ++r)
        dress(g, r, r % 4, images.ListImages(1));
    g.setColWidth(3, 0);
    g.setColWidth(1, 777);
    g.setColAlignment(1, kAlignCentre);
    g.setRowHeight(2, 480);
    // AddItem makes 6 rows. Clear must keep that count, along with the widths (a zero width
    // included), the column alignment and the row height just set.
    g.AddItem("x");

    g.Clear();

    EXPECT_EQ(g.Rows(), 6);
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.ColWidth(3), 0);
    EXPECT_EQ(g.ColWidth(1), 777);
    EXPECT_EQ(g.ColAlignment(1), kAlignCentre);
    EXPECT_EQ(g.RowHeight(2), 480);
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            EXPECT_TRUE(isBlank(g.cellAt(r, c))) << r << "," << c;
}

TEST(FlexGrid, AddItemAppendsOneEmptyRowAtTheDefaultHeight) {
    FlexGrid g(2, 3, 1);
    g.setCol(0);
    g.setText("kept");
    // Existing text stays, and the new row 2 is blank at the default height.
    g.AddItem("");
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(1, 0), "kept");
    EXPECT_TRUE(isBlank(g.cellAt(2, 0)));
    EXPECT_EQ(g.RowHeight(2), kDefaultRowHeight);
    g.AddItem("a\tb\tc\td");  // parts beyond the last column are dropped
    EXPECT_EQ(g.TextMatrix(3, 0), "a");
    EXPECT_EQ(g.TextMatrix(3, 1), "b");
    EXPECT_EQ(g.TextMatrix(3, 2), "c");
}

TEST(FlexGrid, SetRowsDropsOrAddsRowsAndKeepsTheCurrentRowInside) {
    FlexGrid g(3, 2, 1);
    for (int i = 0; i < 5; ++i)
        g.AddItem("r");
    // Five AddItems make 8 rows, so row 7 is the last. setRows(2) drops it, and the current row
    // falls back to 1, the last row left.
    g.setRow(7);
    g.setRowHeight(7, 999);
    g.setRows(2);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Row(), 1);
    g.setRows(8);
    EXPECT_EQ(g.TextMatrix(7, 0), "");  // what was dropped does not come back
    // A regrown row 7 has the default height, not the 999 set before the drop.
    EXPECT_EQ(g.RowHeight(7), kDefaultRowHeight);
}

TEST(FlexGrid, RowsAndColumnsOutsideTheGridAreErrors) {
    FlexGrid g(3, 4, 1);
    // Each call must raise the listed number. Row 3 is one past the last of 3 rows and column 4
    // one past the last of 4, and TextMatrix, setColWidth and setRowHeight check their indexes in
    // the same way.
    struct Case { std::function<void()> f; int number; } cases[] = {
        {[&] { g.setRow(3); }, kInvalidRowValue},
        {[&] { g.setRow(-1); }, kInvalidRowValue},
        {[&] { g.setCol(4); }, kInvalidColValue},
        {[&] { g.setColSel(-1); }, kInvalidColValue},
        {[&] { g.TextMatrix(0, 9); }, kInvalidColValue},
        {[&] { g.setColWidth(4, 10); }, kInvalidColValue},
        {[&] { g.setRowHeight(5, 10); }, kInvalidRowValue},
    };
    for (auto& c : cases)
        EXPECT_EQ(test::errorOf(c.f), c.number);
    // The failed setRow calls left the current row where it was.
    EXPECT_EQ(g.Row(), 1);
}

TEST(ImageList, EntriesAreNumberedFromOneAndKeepTheirIdentity) {
    // Entries are numbered from 1. Two lists with the same resources give unequal Picture values,
    // and a moved list keeps its entries' identities. Index 0 and Count() + 1 are out of bounds.
    ImageList a({":/x.png", ":/y.png"});
    ImageList b({":/x.png", ":/y.png"});
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.ListImages(2)->resource(), ":/y.png");
    EXPECT_NE(a.ListImages(1), b.ListImages(1));  // same picture, another window
    Picture first = a.ListImages(1);
    ImageList moved = std::move(a);
    EXPECT_EQ(moved.ListImages(1), first);
    EXPECT_EQ(test::errorOf([&] { moved.ListImages(0); }), kIndexOutOfBounds);
    EXPECT_EQ(test::errorOf([&] { moved.ListImages(3); }), kIndexOutOfBounds);
}

TEST(FlexGridListener, BatchedChangesArriveAsOneReset) {
    std::vector<GridChange::Kind> seen;  // outlives the grid, which reports its end
    FlexGrid g(2, 3, 1);
    g.addListener([&](const GridChange& c) { seen.push_back(c.kind); });
    {
        // Nested batches around a thousand row additions and writes report once, as a single
        // Reset, when the outer batch ends. A batch with no changes reports nothing.
        UpdateBatch outer(g);
        for (int i = 0; i < 1000; ++i) {
            g.AddItem("");
            UpdateBatch inner(g);
            g.setRow(g.Rows() - 1);
            g.setText("x");
        }
    }
    EXPECT_EQ(seen, std::vector<GridChange::Kind>{GridChange::Kind::Reset});
    seen.clear();
    { UpdateBatch nothing(g); }
    EXPECT_TRUE(seen.empty());
}

TEST(FlexGridListener, SingleChangesArriveOneByOne) {
    std::vector<GridChange> seen;
    FlexGrid g(2, 3, 1);
    g.addListener([&](const GridChange& c) { seen.push_back(c); });
    // setCol reports Current, and setText reports Cell with its position. AddItem reports RowAdded
    // with the new row 2, and setColWidth reports Layout with column 1.
    g.setCol(2);
    g.setText("a");
    g.AddItem("");
    g.setColWidth(1, 0);
    g.setRow(g.Row());  // no change, no report
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, GridChange::Kind::Current);
    EXPECT_EQ(seen[1].kind, GridChange::Kind::Cell);
    EXPECT_EQ(seen[1].row, 1);
    EXPECT_EQ(seen[1].col, 2);
    EXPECT_EQ(seen[2].kind, GridChange::Kind::RowAdded);
    EXPECT_EQ(seen[2].row, 2);
    EXPECT_EQ(seen[3].kind, GridChange::Kind::Layout);
    EXPECT_EQ(seen[3].col, 1);
}

TEST(FlexGridListener, ListenersMayLeaveDuringAReportAndHearOfTheGridsEnd) {
    int first = 0, second = 0, ends = 0;
    {
        FlexGrid g(2, 2, 1);
        int id = 0;
        // id is captured by reference and assigned before any report, so the first listener
        // removes itself in its first report. The second listener must still hear both setText
        // calls, then Destroyed once g leaves scope.
        id = g.addListener([&](const GridChange&) { ++first; g.removeListener(id); });
        g.addListener([&](const GridChange& c) {
            if (c.kind == GridChange::Kind::Destroyed)
                ++ends;
            else
                ++second;
        });
        g.setText("a");
        g.setText("b");
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(ends, 1);
}
