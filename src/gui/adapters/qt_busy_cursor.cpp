#include "gui/adapters/qt_busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vistrel {

// No event loop runs while the program waits; Qt hands a change of cursor
// to the window system at once, so it shows all the same.
void QtBusyCursor::show() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void QtBusyCursor::restore() {
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace vistrel
