#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "core/app_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrel {

// The system's folder picker, behind a seam so tests can answer it.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The full path of the chosen folder, or nothing when the user cancelled.
    // May raise an AppError when the picker cannot be shown.
    virtual std::optional<std::string> pickFolder(QWidget* owner, const std::string& title) = 0;
};

// Qt's own dialog for choosing an existing folder.
class QtFolderPicker : public FolderPicker {
public:
    std::optional<std::string> pickFolder(QWidget* owner, const std::string& title) override;
};

// What the settings dialog does, without the widgets: `txtPath` stands for
// the text of the path box.
class SettingsForm {
public:
    SettingsForm(AppContext& ctx, FolderPicker& picker) : ctx_(ctx), picker_(picker) {}

    std::string txtPath;

    void Form_Load();
    void cmdBrowse_Click(QWidget* owner = nullptr);
    // True when the dialog closes (saved, or the save failed and was reported).
    bool OKButton_Click();
    // Stores the path in the settings file and the login state. Raises.
    void SaveDataPath();

private:
    AppContext& ctx_;
    FolderPicker& picker_;
};

// The settings dialog: changes the data path only. Shown modal by the main
// window; each showing loads the path anew.
class frmSettings : public QDialog {
    Q_OBJECT

public:
    frmSettings(AppContext& ctx, FolderPicker& picker, QWidget* owner);

    void Form_Load();
    void cmdBrowse_Click();
    void OKButton_Click();
    void CancelButton_Click();

    QLabel* Label2;
    QLineEdit* txtPath;
    QPushButton* cmdBrowse;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsForm form_;
};

}  // namespace vistrel
