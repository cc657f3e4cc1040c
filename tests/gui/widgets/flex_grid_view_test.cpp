/*
 * Drives a FlexGridView over a grid::FlexGrid with real mouse presses and key clicks, and reads
 * grabbed pixels, to check what reaches the grid and its handlers. The fixture's two handlers log
 * each report as a string holding the grid's current cell at that moment, so the order of the log
 * shows what the view did first. Holder catches the keys the view leaves unhandled. Changes made
 * to the grid from code are expected to show in the view without ever being reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "gui/widgets/flex_grid_view.h"
#include "gui/look/twips.h"
#include "qt_app.h"
#include "records/grid_rules.h"
#include "test_app.h"

using namespace vistrel;
using grid::FlexGrid;

namespace {

// A window holding the view; records the keys the view passes on.
class Holder : public QWidget {
public:
    // The view fills the holder with no margins. Qt hands a key the view ignores to this parent
    // widget, where keyPressEvent catches it.
    explicit Holder(FlexGrid& g) : view(new FlexGridView(g, this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        resize(500, 300);
    }
    FlexGridView* view;
    std::vector<int> keysPassedOn;

protected:
    void keyPressEvent(QKeyEvent* e) override { keysPassedOn.push_back(e->key()); }
};

struct GridView : ::testing::Test {
    // Every column is 900 twips wide, and column 3 of each data row holds "row N". The current
    // cell starts at row 1, column 2, the first column that is not fixed.
    GridView() {
        test::qtApp();
        for (int c = 0; c < grid.Cols(); ++c)
            grid.setColWidth(c, 900);
        for (int r = 1; r < grid.Rows(); ++r) {
            grid.setRow(r);
            grid.setCol(3);
            grid.setText("row " + std::to_string(r));
        }
        grid.setRow(1);
        grid.setCol(2);
        holder = std::make_unique<Holder>(grid);
        view = holder->view;
        // Logging the grid's Row and Col from inside the handler shows whether the cell had
        // already changed when the report came.
        view->onSelChange = [this] {
            events.push_back("SelChange " + std::to_string(grid.Row()) + "," + std::to_string(grid.Col()));
        };
        // button and shift are logged as the codes the view passes; the last two arguments are not
        // recorded.
        view->onMouseDown = [this](int button, int shift, int, int) {
            events.push_back("MouseDown " + std::to_string(button) + " " + std::to_string(shift) + " at " +
                             std::to_string(grid.Row()) + "," + std::to_string(grid.Col()));
        };
        holder->show();
        // press and pixel need cells with real geometry, so the window must be exposed before any
        // test body runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
    }

    // Sends only a press, with no release, at the cell's centre. The point is in the coordinates
    // of cellWidget(row). An empty rect fails the test and skips the press.
    void press(int row, int col, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        const QRect r = view->cellRect(row, col);
        ASSERT_FALSE(r.isEmpty()) << row << "," << col;
        QTest::mousePress(view->cellWidget(row), button, mods, r.center());
    }

    void key(int k) { QTest::keyClick(view, static_cast<Qt::Key>(k)); }

    // grab() renders in device pixels, so the logical centre is scaled by devicePixelRatio; at a
    // ratio of 2, a centre of (40,10) is read at (80,20).
    QColor pixel(int row, int col) {
        const QRect r = view->cellRect(row, col);
        QWidget* w = view->cellWidget(row);
        return w->grab().toImage().pixelColor(r.center() * w->devicePixelRatio());
    }

    // The grid has 30 rows, with row 0 as the header, and 6 columns, of which columns 0 and 1 are
    // fixed: the key test stops at column 2 and the colour test finds column 1 in the button
    // colour.
    FlexGrid grid{30, 6, 2};
    std::unique_ptr<Holder> holder;
    FlexGridView* view = nullptr;
    std::vector<std::string> events;
};

}  // namespace

// SelChange is logged first and already reads 3,4, so the cell is current by the time MouseDown
// runs. MouseRow and MouseCol hold the pressed cell.
TEST_F(GridView, APressOnADataCellMakesItCurrentBeforeThePressIsReported) {
    press(3, 4);
    EXPECT_EQ(events, (std::vector<std::string>{"SelChange 3,4", "MouseDown 1 0 at 3,4"}));
    EXPECT_EQ(grid.MouseRow(), 3);
    EXPECT_EQ(grid.MouseCol(), 4);

    events.clear();
    press(3, 4);  // the same cell again: no selection change
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 1 0 at 3,4"}));

    events.clear();
    press(3, 0);  // a fixed column of a data row becomes current as well
    EXPECT_EQ(events, (std::vector<std::string>{"SelChange 3,0", "MouseDown 1 0 at 3,0"}));
}

// Row 0 is not a data row. The current cell stays at 2,3, while MouseRow and MouseCol still record
// 0,4.
TEST_F(GridView, APressOnTheHeaderRowLeavesTheCurrentCell) {
    grid.setRow(2);
    grid.setCol(3);
    press(0, 4);
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 1 0 at 2,3"}));
    EXPECT_EQ(grid.MouseRow(), 0);
    EXPECT_EQ(grid.MouseCol(), 4);
}

// Buttons are coded 1 for left, 2 for right and 4 for middle. Shift with Ctrl sums to 3, and Alt
// alone gives 4.
TEST_F(GridView, OtherButtonsAndShiftKeysAreReportedWithTheirCodes) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        std::string expected;
    } cases[] = {
        {Qt::RightButton, {}, "MouseDown 2 0 at 4,3"},
        {Qt::MiddleButton, {}, "MouseDown 4 0 at 4,3"},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, "MouseDown 1 3 at 4,3"},
        {Qt::LeftButton, Qt::AltModifier, "MouseDown 1 4 at 4,3"},
    };
    // Makes 4,3 current first, so each case expects only its single MouseDown.
    press(4, 3);
    for (const Case& c : cases) {
        events.clear();
        press(4, 3, c.button, c.mods);
        EXPECT_EQ(events, std::vector<std::string>{c.expected});
    }
}

// setRows(3) leaves grid rows 0 to 2. processEvents lets the view catch up with the shorter model
// before row 2's rect is read. A press 20 pixels below that row sets MouseRow to -1 and keeps the
// current cell at 1,2, yet it is still reported.
TEST_F(GridView, APressBelowTheLastRowHitsNoCell) {
    grid.setRows(3);
    QCoreApplication::processEvents();
    const QRect last = view->cellRect(2, 3);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_EQ(grid.MouseRow(), -1);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 1 0 at 1,2"}));
}

// Moves made through setters and the grid_rules helpers must call neither handler.
TEST_F(GridView, ChangesFromCodeAreNeverReported) {
    grid.setRow(5);
    grid.setCol(4);
    grid.setColSel(5);
    grid::SelectFlexGridRow(grid, 7);
    grid::FindFlexGridID(grid, "row 9", 3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
}

// Down goes from row 2 to 3, and three Ups stop at row 1, so the last Up logs nothing. End goes to
// row 29, Home back to row 1, and PageDown to some row past 2: six changes in all. Right skips the
// zero-width column 4; from column 5, three Lefts stop at column 2.
TEST_F(GridView, KeysMoveAmongTheDataRowsAndReportTheChange) {
    view->setFocus();
    grid.setRow(2);
    grid.setCol(3);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);  // already on the first data row
    key(Qt::Key_End);
    key(Qt::Key_Home);
    key(Qt::Key_PageDown);
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], "SelChange 3,3");
    EXPECT_EQ(events[1], "SelChange 2,3");
    EXPECT_EQ(events[2], "SelChange 1,3");
    EXPECT_EQ(events[3], "SelChange 29,3");
    EXPECT_EQ(events[4], "SelChange 1,3");
    EXPECT_GT(grid.Row(), 2);
    events.clear();
    grid.setColWidth(4, 0);
    key(Qt::Key_Right);  // over the hidden column
    EXPECT_EQ(grid.Col(), 5);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left);  // not into the fixed columns
    EXPECT_EQ(grid.Col(), 2);
}

// The view leaves Return, Enter and Escape to the holder but handles Down itself.
TEST_F(GridView, EnterAndEscapeReachTheWindow) {
    view->setFocus();
    key(Qt::Key_Return);
    key(Qt::Key_Enter);
    key(Qt::Key_Escape);
    key(Qt::Key_Down);
    EXPECT_EQ(holder->keysPassedOn, (std::vector<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}));
}

// Resetting holder deletes the view from inside its own SelChange handler. The view must then not
// call onMouseDown.
TEST_F(GridView, AHandlerMayCloseTheWindowThatHoldsTheView) {
    QPointer<FlexGridView> watched(view);
    view->onSelChange = [this] { holder.reset(); };
    press(5, 3);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(events.empty());  // MouseDown is not reported to a view that is gone
}

// px turns twips into pixels, and width 0 hides a column and empties its cell rects. Grid row 2 at
// 480 twips is Qt's row 1. The grid's row 0 is drawn as the horizontal header, so that header
// takes row 0's 300 twips.
TEST_F(GridView, SizesComeFromTwips) {
    grid.setColWidth(3, 3400);
    grid.setColWidth(4, 0);
    grid.setRowHeight(2, 480);
    grid.setRowHeight(0, 300);
    EXPECT_EQ(view->columnWidth(3), px(3400));
    EXPECT_TRUE(view->isColumnHidden(4));
    EXPECT_TRUE(view->cellRect(1, 4).isEmpty());
    EXPECT_EQ(view->rowHeight(0), px(grid::kDefaultRowHeight));  // Qt's row 0 is the grid's row 1
    EXPECT_EQ(view->rowHeight(1), px(480));
    EXPECT_EQ(view->horizontalHeader()->height(), px(300));
    EXPECT_TRUE(view->verticalHeader()->isHidden());
}

// Inside UpdateBatch, the whole fill emits a single modelReset. The model counts 29 + 10000 =
// 10029 rows, since the header row is not one of them. After the batch, one AddItem is a plain
// insertion.
TEST_F(GridView, ABatchedFillIsOneModelResetAndSingleRowsAreInsertions) {
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(view->model(), &QAbstractItemModel::rowsInserted);
    {
        grid::UpdateBatch batch(grid);
        grid.setColWidth(4, 0);
        grid.setColWidth(3, 1500);
        grid.setRowHeight(3, 720);
        for (int i = 0; i < 10000; ++i) {
            grid.AddItem("");
            grid.setRow(grid.Rows() - 1);
            grid.setCol(3);
            grid.setText("x");
        }
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(view->model()->rowCount(), 10029);
    EXPECT_EQ(view->columnWidth(3), px(1500));  // sizes survive the reset
    EXPECT_TRUE(view->isColumnHidden(4));
    EXPECT_EQ(view->rowHeight(2), px(720));
    grid.AddItem("one more");
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(view->model()->rowCount(), 10030);
}

// Row 2 is highlighted from column 2 through ColSel 4 only. Column 5 keeps Base, and the fixed
// column and the header keep the button colour. With setHighLight(0), nothing is highlighted.
TEST_F(GridView, TheSelectionIsDrawnFromTheFirstFreeColumnToColSelOnly) {
    grid::SelectFlexGridRow(grid, 2);
    grid.setColSel(4);
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = view->palette().color(QPalette::Base);
    const QColor fixedColour = view->palette().color(QPalette::Button);
    holder->setFocus();  // drawn whether or not the grid has the focus
    EXPECT_EQ(pixel(2, 4), highlight);
    EXPECT_EQ(pixel(2, 5), base);
    EXPECT_EQ(pixel(2, 1), fixedColour);
    EXPECT_EQ(pixel(3, 4), base);
    EXPECT_EQ(pixel(0, 4), fixedColour);
    grid.setHighLight(0);
    EXPECT_EQ(pixel(2, 4), base);
}

// The highlight follows the grid's current Row, Col and ColSel: once setRow and setCol move the
// current cell, the row chosen earlier by SelectFlexGridRow is no longer drawn.
TEST_F(GridView, OnlyTheSelectionTheGridHoldsIsDrawn) {
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = view->palette().color(QPalette::Base);
    grid::SelectFlexGridRow(grid, 2);
    // A fill leaves the current cell on the last cell written: the
    // selection is that one cell.
    grid.setRow(5);
    grid.setCol(4);
    EXPECT_EQ(pixel(5, 4), highlight);
    EXPECT_EQ(pixel(5, 2), base);
    EXPECT_EQ(pixel(2, 4), base);
    // From the current cell to ColSel, whichever lies left.
    grid.setColSel(2);
    EXPECT_EQ(pixel(5, 2), highlight);
    EXPECT_EQ(pixel(5, 4), highlight);
    // The user's press selects the one cell pressed.
    press(4, 4);
    // The press sets ColSel back to the pressed column, so the two-cell range on row 5 is no
    // longer drawn.
    EXPECT_EQ(grid.ColSel(), 4);
    EXPECT_EQ(pixel(4, 4), highlight);
    EXPECT_EQ(pixel(4, 2), base);
    EXPECT_EQ(pixel(5, 4), base);
}

// Right and middle presses update only MouseRow and MouseCol. Each MouseDown still reports the
// unchanged current cell, 2,3.
TEST_F(GridView, OtherButtonsThanTheLeftOneSelectNothing) {
    grid.setRow(2);
    grid.setCol(3);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        press(4, 4, b);
        EXPECT_EQ(grid.Row(), 2);
        EXPECT_EQ(grid.Col(), 3);
        EXPECT_EQ(grid.MouseRow(), 4);
        EXPECT_EQ(grid.MouseCol(), 4);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"MouseDown 2 0 at 2,3", "MouseDown 4 0 at 2,3"}));
}

// ListImages counts from 1: entry 1 is the red file, and entry 2 names a resource that does not
// exist, so its cell draws nothing. setRow(5) moves the current cell off both cells so that the
// highlight does not cover them.
TEST_F(GridView, PicturesAreDrawnAndAMissingOneIsLeftOut) {
    test::TempDir dir;
    const std::string file = dir.file("red.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    grid::ImageList images({file, ":/grid/no_such_picture.png"});
    grid.setRow(2);
    grid.setCol(5);
    grid.setCellPicture(images.ListImages(1));
    grid.setRow(3);
    grid.setCellPicture(images.ListImages(2));
    grid.setRow(5);
    EXPECT_EQ(pixel(2, 5), QColor(Qt::red));
    EXPECT_EQ(pixel(3, 5), view->palette().color(QPalette::Base));
}

// Once the grid is deleted first, flexGrid() is null and the model is empty. Grabbing and pressing
// afterwards must not touch the deleted grid.
TEST_F(GridView, AGridThatGoesFirstLeavesAnEmptyView) {
    auto shortLived = std::make_unique<FlexGrid>(5, 3, 1);
    FlexGridView lone(*shortLived);
    lone.show();
    shortLived.reset();
    EXPECT_EQ(lone.flexGrid(), nullptr);
    EXPECT_EQ(lone.model()->rowCount(), 0);
    lone.grab();
    QTest::mousePress(lone.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
}

// A cell has a tip only with word wrap on and only if it holds text. Model index (1,3) is grid row
// 2, column 3, which holds "row 2".
TEST_F(GridView, AWrappedGridOffersEachCellsWholeTextAsATip) {
    const QModelIndex cell = view->model()->index(1, 3);  // row 2
    EXPECT_FALSE(view->model()->data(cell, Qt::ToolTipRole).isValid());
    grid.setWordWrap(true);
    EXPECT_EQ(view->model()->data(cell, Qt::ToolTipRole).toString(), QStringLiteral("row 2"));
    EXPECT_FALSE(view->model()->data(view->model()->index(1, 4), Qt::ToolTipRole).isValid());  // empty
}

// Whatever Qt guesses about the tip, reading it back must give the cell's text unchanged: tags
// stay literal, and an entity such as &lt; is not turned into <.
TEST_F(GridView, ATipShowsMarkupFromTheFileAsItStands) {
    grid.setWordWrap(true);
    for (const char* text : {"Söder<b>x</b>", "A &lt; B"}) {
        grid.setRow(2);
        grid.setCol(3);
        grid.setText(text);
        // As the tool tip reads it: markup when it looks like markup.
        const QString tip = view->model()->data(view->model()->index(1, 3), Qt::ToolTipRole).toString();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText().toStdString(), text);
    }
}
