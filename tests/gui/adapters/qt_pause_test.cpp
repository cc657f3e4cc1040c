#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "gui/adapters/qt_pause.h"
#include "qt_app.h"

using namespace vistrel;

// The windows go on with their own work (drawing, timers) while the program
// waits, and the wait lasts its whole time.
TEST(QtPause, TheWindowsGoOnWhileTheProgramWaitsItsTime) {
    test::qtApp();
    QElapsedTimer clock;
    qint64 tickAt = -1;
    QTimer::singleShot(20, [&] { tickAt = clock.elapsed(); });
    clock.start();
    QtPause().pause(150);
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, 150);
    EXPECT_GE(tickAt, 0) << "nothing ran during the pause";
    EXPECT_LT(tickAt, 150);
}
