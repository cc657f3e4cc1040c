#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "core/app_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrel {

// The login window: the program's start-up window.
class frmSplash : public QWidget {
    Q_OBJECT

public:
    // openMainWindow opens the main window; opening it again must do nothing.
    frmSplash(AppContext& ctx, std::function<void()> openMainWindow, QWidget* parent = nullptr);

    // Run once before the window first shows: the settings file (which may
    // end the program), the support line, the picture.
    void Form_Load();
    // One login attempt with what the window holds.
    void LoginUser();
    // A key typed anywhere in the window; 13 (Enter) starts a login.
    void Form_KeyPress(int keyAscii);

    void Command1_Click();
    void Submit_Click();

    // The controls, in the order of the window's design.
    QLabel* Image1;
    QLabel* Label1;
    QLineEdit* txtUsername;
    QLabel* Label2;
    QLineEdit* txtPassword;
    QPushButton* Submit;
    QCheckBox* chkSaveUsername;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* lblSupportInfo;
    QPushButton* Command1;

private:
    void declareLoginKeys(const std::vector<QWidget*>& focusOrder);
    void succeed();

    AppContext& ctx_;
    std::function<void()> openMainWindow_;
    bool mainWindowOpened_ = false;
};

}  // namespace vistrel
