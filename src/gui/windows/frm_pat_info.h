#pragma once

#include <string>

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace vistrel {

class WindowHub;

// The patient details dialog: identity and address as the file holds them.
class frmPatInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmPatInfo(WindowHub& hub);

    void Form_Load() {}
    // Fills the four values from the patient file; raises what the load
    // raises, and 91 for a missing element.
    void ReadPatientFile(const std::string& pPnr);
    void cmdOK_Click();

    QGroupBox* Frame1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* txtPnr;
    QLabel* txtName;
    QLabel* txtAddress;
    QLabel* txtZipCity;
    QPushButton* cmdOK;

private:
    WindowHub& hub_;
};

}  // namespace vistrel
