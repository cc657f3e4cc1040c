/*
 * Ends the program by recording the end, hiding every top-level window and asking the event loop
 * to exit with code 0.
 */
#include "gui/adapters/qt_program_end.h"

#include <QApplication>
#include <QWidget>

namespace vistrel {

void QtProgramEnd::end() {
    ended_ = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(0);
}

}  // namespace vistrel
