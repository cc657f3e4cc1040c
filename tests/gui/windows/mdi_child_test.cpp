#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include "gui/look/twips.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/window_keys.h"
#include "qt_app.h"

using namespace vistrel;

namespace {

// Two child windows in the client area of a main window.
struct ChildWindows : ::testing::Test {
    ChildWindows() {
        area.resize(px(12000), px(9000));
        declareKeys(first, {.focusOrder = {firstBox}});
        declareKeys(second, {.focusOrder = {secondBox}});
    }

    QApplication& qt = test::qtApp();  // before any widget
    QMdiArea area;  // owns the children through their frames
    MdiChild& first = *new MdiChild(area, 6000, 3000);
    MdiChild& second = *new MdiChild(area, 4500, 1500);
    QLineEdit* firstBox = new QLineEdit(&first);
    QLineEdit* secondBox = new QLineEdit(&second);
};

}  // namespace

// Shown or hidden is the child's own state, kept while the main window is
// not on the screen, and a child is hidden until it is shown.
TEST_F(ChildWindows, VisibleIsTheChildsOwnStateWhetherOrNotTheMainWindowShows) {
    EXPECT_EQ(first.size(), QSize(px(6000), px(3000)));
    EXPECT_EQ(first.subWindow()->size(), first.size());
    EXPECT_FALSE(first.Visible());

    first.Show();
    EXPECT_TRUE(first.Visible());
    EXPECT_FALSE(first.isVisible());  // the main window is not shown
    EXPECT_FALSE(second.Visible());

    first.Hide();
    EXPECT_FALSE(first.Visible());
}

// Showing a child brings it in front of the others with the focus in it;
// a closed frame leaves the window to its owner, hidden.
TEST_F(ChildWindows, ShowBringsTheChildToTheFrontAndClosingLeavesItToItsOwner) {
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    first.Show();
    second.Show();
    EXPECT_EQ(area.activeSubWindow(), second.subWindow());
    EXPECT_TRUE(secondBox->hasFocus());

    first.Show();
    EXPECT_EQ(area.activeSubWindow(), first.subWindow());
    EXPECT_TRUE(firstBox->hasFocus());

    QPointer<MdiChild> kept(&first);
    first.subWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(first.Visible());
}

// Placed by its top and its left, in pixels of the client area.
TEST_F(ChildWindows, PlacedByTopThenLeft) {
    first.setTopLeft(20, 70);
    EXPECT_EQ(first.Top(), 20);
    EXPECT_EQ(first.Left(), 70);
    EXPECT_EQ(first.subWindow()->pos(), QPoint(70, 20));
}
