#pragma once

#include <string>

#include "gui/windows/mdi_child.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vistrel {

class WindowHub;

// The patient search window: the first window inside the main window.
class frmMain : public MdiChild {
    Q_OBJECT
public:
    explicit frmMain(WindowHub& hub);

    void Form_Load();
    void cmdSearchPat_Click();
    void cmdSelPat_Click();
    // Lists the patients matching the text, or opens the one patient a full
    // number names; false when that opening failed (already reported).
    // Other errors go to the caller.
    bool SearchPatient(const std::string& sSearchText);
    // The web prescribing page for a person without a patient file.
    void OpenNewPrescription(const std::string& pnr);
    // Never called by the program: no menu or button opens the page's own login.
    void OpenWebLogin(const std::string& pnr);

    QLabel* Image1;
    QGroupBox* Frame1;
    QLabel* Label4;
    QLineEdit* txtSearch;
    QPushButton* cmdSearchPat;
    QLabel* Label5;
    QListWidget* List1;
    QPushButton* cmdSelPat;
    QLabel* Label18;
    QLabel* txtLoggedIn;

private:
    // Opens the patient window on a 12-character number; false when the
    // file did not load (already reported).
    bool openDirectly(const std::string& pnr);

    WindowHub& hub_;
};

}  // namespace vistrel
