#pragma once

#include <QApplication>
#include <cstdlib>

namespace vistrel::test {

// The one QApplication of a test program, made on first use, offscreen
// unless a platform was chosen.
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "vistrel-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace vistrel::test
