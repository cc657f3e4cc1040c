#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "gui/adapters/qt_program_end.h"
#include "qt_app.h"

using namespace vistrel;

// Asked from inside the event loop, as a window's handler asks: every
// window goes away and the loop ends with success.
TEST(QtProgramEnd, EveryWindowGoesAndTheEventLoopEnds) {
    test::qtApp();
    QWidget main, dialog;
    main.show();
    dialog.show();
    QtProgramEnd end;
    EXPECT_FALSE(end.ended());

    QTimer::singleShot(0, [&end] { end.end(); });
    QTimer stop;  // a loop the end does not stop fails the test, not the run
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stop.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_TRUE(end.ended());
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(dialog.isVisible());
}
