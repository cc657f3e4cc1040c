/*
 * Builds the modal medicine note window, where one note of a patient is read, edited, saved or
 * deleted and its hypersensitivity warning is set. ReadPatientFile must run before the window is
 * shown, because it sets the patient and note ids that saving, deleting and the history use.
 * Saving or deleting rereads the patient window and then unloads this one through the hub. A click
 * on the warning box opens the reason dialog, which calls back into SaveAllergicHistory and
 * deleteNote. Escape closes the window only after a failure has been reported.
 */
#include "gui/frm_medical_note.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "core/reports.h"
#include "gui/frm_allergic_extended_info.h"
#include "gui/frm_show_patient.h"
#include "gui/look.h"
#include "gui/text_box.h"
#include "gui/twips.h"
#include "gui/window_hub.h"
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
    Frame1->setGeometry(8, 4, width() - 16, 112);
    txtExtendedMedicalInfo = new TextBox(Frame1);
    txtExtendedMedicalInfo->setGeometry(10, 20, Frame1->width() - 20, Frame1->height() - 28);

    chkAllergic = new QCheckBox(QStringLiteral("Check1"), this);
    chkAllergic->setGeometry(14, 128, 16, 18);  // only the box shows
    Label1 = new QLabel(QStringLiteral("Överkänslighet"), this);
    Label1->adjustSize();
    Label1->move(32, 128 + (18 - Label1->height()) / 2);

    cmdSave = new QPushButton(QStringLiteral("OK"), this);
    cmdSave->setGeometry(width() - 8 - 90, 123, 90, 28);
    cmdDelete = new QPushButton(QStringLiteral("Ta bort notering"), this);
    cmdDelete->setGeometry(cmdSave->x() - 8 - 120, 123, 120, 28);
    // No button is default, so Enter never presses OK or delete on its own.
    for (QPushButton* b : {cmdSave, cmdDelete}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    lblEscape = new QLabel(QStringLiteral("Esc stänger utan att spara."), this);
    // The hint fills the gap between the label and the delete button, with 16 pixels before it and
    // 8 after.
    lblEscape->setGeometry(Label1->x() + Label1->width() + 16, 128, cmdDelete->x() - Label1->x() - Label1->width() - 24,
                           18);
    lblEscape->hide();

    setTabOrder(txtExtendedMedicalInfo, cmdSave);
    setTabOrder(cmdSave, chkAllergic);
    setTabOrder(chkAllergic, cmdDelete);
    txtExtendedMedicalInfo->setFocus();

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    // Only the user's click: the program's own changes of the box are not heard.
    connect(chkAllergic, &QCheckBox::clicked, this, [this] { chkAllergic_Click(); });
}

void frmMedicalNote::ReadPatientFile(const std::string& RecipeID, const std::string& pnr) {
    ID = RecipeID;
    NotePnr = pnr;
    // Each read withdraws any earlier escape offer, so Escape is ignored again until a new
    // failure.
    escapeOffered_ = false;
    lblEscape->hide();
    // The note is read before any widget is set, so a failure raises with the fields left as they
    // were.
    const records::MedicalNote note = records::ReadMedicalNote(hub_.ctx(), NotePnr, ID);
    Frame1->setTitle(qs(note.caption));
    txtExtendedMedicalInfo->setTextByProgram(note.note);
    // setChecked does not emit clicked, so loading a note never opens the reason dialog.
    chkAllergic->setChecked(note.allergic);
}

void frmMedicalNote::ShowModal() {
    txtExtendedMedicalInfo->setFocus();
    exec();
}

void frmMedicalNote::reported(const std::function<void()>& body) {
    // handled returns false when body failed; the failure is then reported with its number, and
    // the Escape hint is shown.
    if (!handled(hub_.ctx(), ReportForm::NumberDescription, body))
        offerEscape();
}

void frmMedicalNote::offerEscape() {
    escapeOffered_ = true;
    lblEscape->show();
}

void frmMedicalNote::reject() {
    // Until a failure has been reported, Escape and the window system's close do nothing.
    if (escapeOffered_)
        hub_.unloadMedicalNote();
}

void frmMedicalNote::cmdSave_Click() {
    reported([this] {
        records::SaveMedicalNote(hub_.ctx(), NotePnr, ID, chkAllergic->isChecked(),
                                 txtExtendedMedicalInfo->text());
        // The patient window is reread before this one unloads, so the saved note already shows
        // there.
        hub_.showPatient().ReadPatientFolder(NotePnr);
        hub_.unloadMedicalNote();
    });
}

void frmMedicalNote::cmdDelete_Click() {
    // "ShowPat" tells the reason dialog which window called it.
    reported([this] { AskAndDeleteNote(hub_, *chkAllergic, "ShowPat", [this] { deleteNote(); }); });
}

void frmMedicalNote::chkAllergic_Click() {
    reported([this] { AskReasonForStatusChange(hub_, "ShowPat"); });
}

void frmMedicalNote::SaveAllergicHistory() {
    // The reason comes from the reason dialog's box, as the user typed it there before pressing
    // OK.
    records::SaveAllergicHistory(hub_.ctx(), NotePnr, ID,
                                 {chkAllergic->isChecked(), hub_.allergicExtendedInfo().reason()},
                                 records::StatusWindow::MedicineNote);
}

void frmMedicalNote::deleteNote() {
    records::DeleteNote(hub_.ctx(), NotePnr, ID);
    hub_.showPatient().ReadPatientFolder(NotePnr);
    hub_.unloadMedicalNote();
}

}  // namespace vistrel
