#include "gui/adapters/qt_pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace vistrel {

// Waits the given time while the windows keep repainting; user input events stay queued until the
// wait ends.
void QtPause::pause(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0)
            return;
        // Sleeps at most 10 ms between rounds of event processing: 25 ms goes roughly 10, 10, then
        // 5. Zero or less returns after one round.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 10)));
    }
}

}  // namespace vistrel
