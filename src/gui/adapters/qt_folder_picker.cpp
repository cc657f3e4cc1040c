/*
 * Shows Qt's folder dialog over the active window and returns the chosen path, or nothing on
 * cancel.
 */
#include "gui/adapters/qt_folder_picker.h"

#include <QApplication>
#include <QFileDialog>

namespace vistrel {

std::optional<std::string> QtFolderPicker::pickFolder(const std::string& title) {
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), QString::fromStdString(title), QString(),
        QFileDialog::ShowDirsOnly);
    // Qt returns an empty string on cancel.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

}  // namespace vistrel
