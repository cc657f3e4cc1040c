#pragma once

#include <string>

#include <QDialog>

#include "records/flex_grid.h"

class QGroupBox;
class QPushButton;

namespace vistrel {

class FlexGridView;
class WindowHub;

// The hypersensitivity history of one medicine: every change of its
// warning, newest first. It only reads the patient file.
class frmAllergicHistory : public QDialog {
    Q_OBJECT
public:
    explicit frmAllergicHistory(WindowHub& hub);
    ~frmAllergicHistory() override;

    void Form_Load() {}
    // Fills the window (an open one in place) without showing it; reports
    // its own failures, keeping the rows filled so far.
    void listHistory(const std::string& pPnr, const std::string& RegNr, const std::string& pName);
    // Beside the calling window.
    void ShowModeless();
    // Blocking the calling window until it closes; when it is open already
    // beside a window it cannot block, it comes to the front and the caller
    // goes on at once.
    void ShowModal();
    void cmdBack_Click();

    grid::FlexGrid FlexGrid;
    QGroupBox* Frame1;
    FlexGridView* FlexGridCtl;  // draws FlexGrid
    QPushButton* cmdBack;

public slots:
    // The close box unloads the window, as "Återgå" does.
    void reject() override;

private:
    WindowHub& hub_;
};

}  // namespace vistrel
