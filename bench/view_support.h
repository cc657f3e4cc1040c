#pragma once

#include <cstdlib>

#include <QApplication>

namespace vistrel::bench {

// The one QApplication of a benchmark of windows, offscreen unless a
// platform was chosen.
inline QApplication& viewApp() {
    static int argc = 1;
    static char name[] = "vistrel-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace vistrel::bench
