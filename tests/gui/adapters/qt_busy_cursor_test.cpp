#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "gui/adapters/qt_busy_cursor.h"
#include "qt_app.h"

using namespace vistrel;

// The wait cursor stands over every window while shown, and the cursor
// before it comes back, also one another part of the program had set.
TEST(QtBusyCursor, ShowsTheWaitCursorUntilRestored) {
    test::qtApp();
    QtBusyCursor busy;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    busy.show();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    busy.restore();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    {
        const BusyCursorShown shown(busy);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QGuiApplication::restoreOverrideCursor();
}
