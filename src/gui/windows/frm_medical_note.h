#pragma once

#include <string>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vistrel {

class TextBox;
class WindowHub;

// The note on one medicine of a patient, opened modal after the medicine
// was taken out: "OK" stores note and warning on every entry of the
// medicine, "Ta bort notering" clears them. It has no close box; once an
// error has been shown, Escape leaves it without writing anything.
class frmMedicalNote : public QDialog {
    Q_OBJECT
public:
    explicit frmMedicalNote(WindowHub& hub);

    void Form_Load() {}
    // Fills the window from product `RecipeID` of patient `pnr`; raises
    // what the load raises, 91 when the product or an element is missing.
    void ReadPatientFile(const std::string& RecipeID, const std::string& pnr);
    void ShowModal();

    void cmdSave_Click();
    void cmdDelete_Click();
    void chkAllergic_Click();
    // Record the warning box's status with the reason. Errors go to the caller.
    void SaveAllergicHistory(const std::string& reason);
    // Clears note and warning, reloads the patient window, closes. Errors
    // go to the caller.
    void deleteNote();

    // Escape now leaves the window (after an error was shown).
    void offerEscape();
    bool escapeOffered() const { return escapeOffered_; }

    // The product whose note is shown.
    std::string ID;

    QGroupBox* Frame1;
    TextBox* txtExtendedMedicalInfo;
    QCheckBox* chkAllergic;
    QLabel* Label1;
    QPushButton* cmdSave;
    QPushButton* cmdDelete;
    QLabel* lblEscape;  // the hint shown with the way out

public slots:
    // Escape and the window system's close: only once the way out is offered.
    void reject() override;

private:
    // A handler's body; an error is reported and opens the way out.
    void reported(const std::function<void()>& body);
    // The reason dialog for a click on the box or a deletion; "OK" runs
    // `record`, whose error opens the way out. True when recorded.
    bool askReason(bool deleting, const std::function<void(const std::string&)>& record);

    WindowHub& hub_;
    std::string NotePnr;
    bool escapeOffered_ = false;
};

}  // namespace vistrel
