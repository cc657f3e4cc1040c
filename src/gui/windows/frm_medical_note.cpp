/*
 * Runs the modal medicine-note dialog. ReadPatientFile fills it from one product of a patient. OK
 * and the delete button write through records, then have the hub reload the patient window and
 * unload this dialog. Each handler runs inside reported, so an error is shown and escapeOffered_
 * becomes true; only then do Escape and the window system's close, both routed to reject, unload
 * the dialog. The warning box and the deletion first ask the hub for a reason; declining one
 * undoes the click.
 */
#include "gui/windows/frm_medical_note.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "core/reports.h"
#include "gui/windows/frm_allergic_extended_info.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/widgets/text_box.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"
#include "records/notes.h"

namespace vistrel {

frmMedicalNote::frmMedicalNote(WindowHub& hub)
    : QDialog(hub.dialogOwner(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                     Qt::WindowTitleHint),
      hub_(hub) {
    setWindowTitle(QStringLiteral("Vistrel"));
    setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));
    setFixedSize(px(8985), px(2430));
    setFont(msSansSerif(8.25));
    setModal(true);
    paintBackground(this, Qt::white);

    Frame1 = new QGroupBox(this);
    paintBackground(Frame1, Qt::white);
    place(Frame1, 120, 60, twips(width()) - 240, 1680);
    txtExtendedMedicalInfo = new TextBox(Frame1);
    place(txtExtendedMedicalInfo, 150, 300, twips(Frame1->width()) - 300, twips(Frame1->height()) - 420);

    chkAllergic = new QCheckBox(QStringLiteral("Check1"), this);
    place(chkAllergic, 210, 1920, 240, 270);  // only the box shows
    Label1 = new QLabel(QStringLiteral("Överkänslighet"), this);
    Label1->adjustSize();
    // Centres the caption on the box's 270-high row. For example, a label 195 high starts at 1920
    // + 75 / 2 = 1957.
    place(Label1, 480, 1920 + (270 - twips(Label1->height())) / 2);

    cmdSave = new QPushButton(QStringLiteral("OK"), this);
    place(cmdSave, twips(width()) - 120 - 1350, 1845, 1350, 420);
    cmdDelete = new QPushButton(QStringLiteral("Ta bort notering"), this);
    place(cmdDelete, twips(cmdSave->x()) - 120 - 1800, 1845, 1800, 420);

    lblEscape = new QLabel(QStringLiteral("Esc stänger utan att spara."), this);
    const int labelEnd = twips(Label1->x() + Label1->width());
    // The hint fills the gap from 240 past the caption to 120 before the delete button.
    place(lblEscape, labelEnd + 240, 1920, twips(cmdDelete->x()) - labelEnd - 360, 270);
    lblEscape->hide();

    declareKeys(*this, {.focusOrder = {txtExtendedMedicalInfo, cmdSave, chkAllergic, cmdDelete},
                        .escape = [this] { reject(); }});

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    // Only the user's click: the program's own changes of the box are not heard.
    connect(chkAllergic, &QCheckBox::clicked, this, [this] { chkAllergic_Click(); });
}

void frmMedicalNote::ReadPatientFile(const std::string& RecipeID, const std::string& pnr) {
    ID = RecipeID;
    NotePnr = pnr;
    // Each load closes the way out again; only a new error reopens it.
    escapeOffered_ = false;
    lblEscape->hide();
    const records::MedicalNote note = records::ReadMedicalNote(hub_.ctx(), NotePnr, ID);
    Frame1->setTitle(qs(note.caption));
    txtExtendedMedicalInfo->setTextByProgram(note.note);
    chkAllergic->setChecked(note.allergic);
}

void frmMedicalNote::ShowModal() {
    txtExtendedMedicalInfo->setFocus();
    exec();
}

void frmMedicalNote::reported(const std::function<void()>& body) {
    if (!handled(hub_.ctx(), ReportForm::NumberDescription, body))
        offerEscape();
}

void frmMedicalNote::offerEscape() {
    escapeOffered_ = true;
    lblEscape->show();
}

void frmMedicalNote::reject() {
    // Before an error, Escape and close do nothing, so the dialog is left by saving or deleting.
    if (escapeOffered_)
        hub_.unloadMedicalNote();
}

void frmMedicalNote::cmdSave_Click() {
    reported([this] {
        // The box's state is read at saving time. The patient window reloads before this dialog is
        // unloaded.
        records::SaveMedicalNote(hub_.ctx(), NotePnr, ID, chkAllergic->isChecked(),
                                 txtExtendedMedicalInfo->text());
        hub_.ReadPatientFolder(NotePnr);
        hub_.unloadMedicalNote();
    });
}

bool frmMedicalNote::askReason(bool deleting, const std::function<void(const std::string&)>& record) {
    // record runs only for a reason confirmed in the hub's dialog. An error from record opens the
    // way out and is raised on, so reported shows it.
    return hub_
        .askReason({deleting, "ShowPat"},
                   [&](const std::string& reason) {
                       try {
                           record(reason);
                       } catch (...) {
                           offerEscape();
                           throw;
                       }
                   })
        .has_value();
}

void frmMedicalNote::cmdDelete_Click() {
    reported([this] {
        // AskToDeleteNote gets the warning status and may run deleteNote itself. False ends the
        // click with nothing more done.
        if (!AskToDeleteNote(hub_.ctx(), chkAllergic->isChecked(), [this] { deleteNote(); }))
            return;
        const bool recorded = askReason(true, [this](const std::string& reason) {
            // Box and note are cleared before saving, so the history records the unchecked status
            // with the reason.
            chkAllergic->setChecked(false);
            txtExtendedMedicalInfo->setTextByProgram("");
            SaveAllergicHistory(reason);
        });
        // The dialog has closed; a failure is reported as the dialog's own.
        if (recorded && !handled(hub_.ctx(), ReportForm::ErrorOccurred, [this] { deleteNote(); }))
            offerEscape();
    });
}

void frmMedicalNote::chkAllergic_Click() {
    reported([this] {
        if (!askReason(false, [this](const std::string& reason) { SaveAllergicHistory(reason); }))
            chkAllergic->setChecked(!chkAllergic->isChecked());  // the click is undone
    });
}

void frmMedicalNote::SaveAllergicHistory(const std::string& reason) {
    records::SaveAllergicHistory(hub_.ctx(), NotePnr, ID, {chkAllergic->isChecked(), reason},
                                 records::StatusWindow::MedicineNote);
}

void frmMedicalNote::deleteNote() {
    // The reload and unload run only after the delete succeeds; an error leaves the dialog open.
    records::DeleteNote(hub_.ctx(), NotePnr, ID);
    hub_.ReadPatientFolder(NotePnr);
    hub_.unloadMedicalNote();
}

}  // namespace vistrel
