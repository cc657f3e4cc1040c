#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/windows/mdi_child.h"
#include "platform/xml.h"
#include "records/flex_grid.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vistrel {

class FlexGridView;
class TextBox;
class frmAllergicHistory;
class WindowHub;
struct ExtendedInfoState;

// The notes window of one patient, in the patient window's place: the
// medicines with a note or a warning, the note panel of the selected one,
// and the general information about the patient. The two text boxes save
// themselves when they lose the focus.
class frmExtendedInfo : public MdiChild {
    Q_OBJECT
public:
    explicit frmExtendedInfo(WindowHub& hub);
    ~frmExtendedInfo() override;

    void Form_Load();

    // The patient shown; kept for the run.
    const std::string& pPnr() const;
    void setPPnr(const std::string& pnr);

    // Fills the note panel for the grid's current row. Errors go to the caller.
    void FlexGrid_SelChange();
    void SelectFlexGridRow(grid::FlexGrid& aFlexGrid, std::int32_t aRow);
    // The row of product ID, else the first row of medicine RegNr, filled
    // into the panel and highlighted. Errors go to the caller.
    void SelectFlexGridID(const std::string& ID, const std::string& RegNr);
    // Loads patient pnr into the window; errPatientFileMissing when the
    // file is not there, other errors as they come.
    void ReadPatientFolder(const std::string& pnr);
    // Clears note and warning of the current row's medicine and reloads
    // both windows; reports its own errors.
    // With `onlyId`, deletes only when the current row still holds that
    // product.
    void deleteNote(const std::string& onlyId = {});
    // Records the warning box's status with the reason, reloads and
    // selects the product again. Errors go to the caller.
    void SaveAllergicHistory(const std::string& reason);

    void FlexGrid_MouseDown(int Button, int Shift, int x, int y);
    void cmdAllergicHistory_Click();
    void cmdClose_Click();
    void cmdDeleteNote_Click();
    void chkAllergic_Click();
    void Text1_Change();
    void Text2_Change();
    void Text1_LostFocus();
    void Text2_LostFocus();

    // A box that the user changed saves before anything refills it or the
    // window goes, whether or not its loss of focus has come yet; a failure
    // is reported as that loss of focus reports it.
    void leaveEditBoxes();

    // The note box's text set by the program: not a change of the user's.
    void setNoteText(const std::string& text);
    // The ID of the product whose note the panel shows; empty for none.
    const std::string& noteProductId() const { return noteId_; }

    grid::FlexGrid FlexGrid;
    grid::ImageList ImageList1;

    QLabel* Image1;
    QGroupBox* Frame2;
    TextBox* Text2;
    QLabel* Label4;
    QLabel* txtNoteChanged;
    QCheckBox* chkAllergic;
    QLabel* Label1;
    QPushButton* cmdAllergicHistory;
    QPushButton* cmdDeleteNote;
    FlexGridView* FlexGridCtl;  // draws FlexGrid
    QGroupBox* Frame1;
    TextBox* Text1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* txtNoteSaved;
    QPushButton* cmdClose;
    QLabel* Label18;
    QLabel* txtLoggedIn;

private:
    void ShowPatientFile(const xml::Document& doc);
    void CreateFlexGridStructure();
    void SaveGeneralInfo();
    void SaveNote();
    void showEmptyPanel();
    // The history window filled for the current row's medicine, not shown.
    frmAllergicHistory& historyOfCurrentRow();
    void setGeneralInfoText(const std::string& text);
    // A handler's body; an error is reported as number and description.
    bool reported(const std::function<void()>& body);
    void placeLabels();

    WindowHub& hub_;
    ExtendedInfoState& state_;
    std::string noteId_;
    // Changed by the user since the box's loss of focus was last handled.
    bool text1Edited_ = false;
    bool text2Edited_ = false;
};

}  // namespace vistrel
