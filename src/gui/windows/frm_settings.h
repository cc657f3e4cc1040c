#pragma once

#include <QDialog>

#include "core/app_context.h"
#include "core/settings_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrel {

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

private:
    SettingsForm form_;
};

}  // namespace vistrel
