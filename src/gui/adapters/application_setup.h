#pragma once

class QApplication;

namespace vistrel {

// What every window of the program relies on from the application: its
// name and icon, Qt's own texts in Swedish (standard dialogs and buttons),
// dialog buttons without pictures, as in the desktop program, and every
// modal window (message boxes and standard dialogs too) giving the keyboard
// back, when it closes, to the window it was opened over. Once per
// application, before its first window.
void prepareApplication(QApplication& app);

// Loads Qt's Swedish translation; false when the system has none.
bool installSwedishQtTexts(QApplication& app);

}  // namespace vistrel
