#pragma once

#include <cstdint>
#include <string>

#include "gui/windows/mdi_child.h"
#include "core/patient_file.h"
#include "records/flex_grid.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vistrel {

class FlexGridView;
class WindowHub;

// The patient window: one patient's medication list with the details of
// the selected medicine. The patient it shows is the text of txtPnr.
class frmShowPatient : public MdiChild {
    Q_OBJECT
public:
    explicit frmShowPatient(WindowHub& hub);
    ~frmShowPatient() override;

    void Form_Load();

    void FlexGrid_SelChange();
    void SelectFlexGridRow(grid::FlexGrid& aFlexGrid, std::int32_t aRow);
    void SelectFlexGridID(const std::string& ID);
    void updateMedicalList(const std::string& ID, const std::string& pnr);
    void ReadPatientFolder(const std::string& pnr);

    void FlexGrid_MouseDown(int Button, int Shift, int x, int y);
    void chkMode_Click();
    void cmdAllergicHistory_Click();
    void cmdNote_Click();
    void cmdExtInfo_Click();
    void cmdPatInfo_Click();
    void cmdNyPatient_Click();
    void cmdSend_Click();

    // The personal identity number shown (the caption of txtPnr).
    std::string shownPnr() const;

    grid::FlexGrid FlexGrid;
    grid::ImageList ImageList1;

    QLabel* Image2;
    QLabel* Image3;
    QLabel* Label1;
    QLabel* txtPnr;
    QLabel* txtFName;
    QPushButton* cmdPatInfo;
    QGroupBox* Frame1;
    QLabel* Label9;
    QLabel* Label12;
    QLabel* Label15;
    QLabel* Label16;
    QLabel* Label10;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label17;
    QLabel* Image1;
    QLabel* Label11;
    QPushButton* cmdAllergicHistory;
    QPushButton* cmdNote;
    QPushButton* cmdExtInfo;
    QLabel* Label6;
    QCheckBox* chkMode;
    QLabel* Label8;
    FlexGridView* FlexGridCtl;  // draws FlexGrid
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label7;
    QPushButton* cmdNyPatient;
    QPushButton* cmdSend;
    QLabel* Label18;
    QLabel* txtLoggedIn;

private:
    void ShowPatientFile(const xml::Document& doc);
    void CreateFlexGridStructure();
    void PrescribeForPatient();
    // The notes window on this patient, this window hidden.
    void openNotesWindow();
    // The history window of the current row's medicine, beside this one.
    void openHistoryOfCurrentRow();
    void placeLoggedInLine();

    WindowHub& hub_;
};

}  // namespace vistrel
