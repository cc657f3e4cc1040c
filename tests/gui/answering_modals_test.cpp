// The tests' own way of answering modal windows, which every test of a
// dialog leans on.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QTimer>

#include "qt_app.h"

using namespace vistrel;

// Armed from a modal window's answer, the next answer goes to the window
// opened over it, however long the event loop turns before that one opens.
TEST(AnsweringModals, ArmedOverAModalWindowTheAnswerGoesToTheOneOpenedOverIt) {
    test::qtApp();
    QDialog below;
    QDialog over;
    QWidget* answered = nullptr;
    test::whenModalOpens([&](QWidget*) {
        test::whenModalOpens([&](QWidget* w) { answered = w; });
        QTest::qWait(50);
        // Should the answer go astray, nothing else would close it.
        QTimer::singleShot(2000, &over, &QDialog::reject);
        over.exec();
    });
    below.exec();
    EXPECT_EQ(answered, &over);
}
