#pragma once

class QApplication;

namespace vistrel {

// What every window of the program relies on from the application: its
// name and icon, Qt's own texts in Swedish (standard dialogs and buttons),
// and dialog buttons without pictures, as in the desktop program.
void prepareApplication(QApplication& app);

// Loads Qt's Swedish translation; false when the system has none.
bool installSwedishQtTexts(QApplication& app);

}  // namespace vistrel
