/*
 * Runs the reason dialog that every change of a hypersensitivity warning goes through, along with
 * the two entry points that open it. The calling window stores where it came from and whether a
 * delete is under way in the hub's shared AllergicDialogState, then opens the dialog with
 * ShowModal. The button handlers read that state back. On OK the calling window saves the warning
 * history; when deleting, it first clears the warning and afterwards deletes the note. Avbryt puts
 * back the box that the click changed. Both buttons close the dialog by having the hub unload it,
 * and the calling window reads the typed text through reason() while it saves.
 */
#include "gui/frm_allergic_extended_info.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "core/reports.h"
#include "gui/frm_extended_info.h"
#include "gui/frm_medical_note.h"
#include "gui/look.h"
#include "gui/text_box.h"
#include "gui/twips.h"
#include "gui/window_hub.h"
#include "gui/window_keys.h"

namespace vistrel {

namespace {
// These values of From name the calling window and are what the two button handlers compare
// against; any other value only closes the dialog.
const char* const kFromMedicineNote = "ShowPat";
const char* const kFromNotes = "ExtInfo";
const char* const kDeleteQuestion = "Är du säker på att du vill ta bort notering?";
const char* const kWarningLine = "Denna notering innehåller varning om läkemedelsöverkänslighet.";
}  // namespace

// Delete is cleared here so that a value left over from an earlier delete cannot make OK delete
// the note.
void AskReasonForStatusChange(WindowHub& hub, const std::string& from) {
    AllergicDialogState& dialog = hub.allergicDialogState();
    dialog.Delete = false;
    dialog.From = from;
    hub.allergicExtendedInfo().ShowModal();
}

void AskAndDeleteNote(WindowHub& hub, const QCheckBox& warning, const std::string& from,
                      const std::function<void()>& deleteNote) {
    // When the warning is ticked, the question is preceded by the warning line, joined with a
    // CRLF.
    const std::string question =
        warning.isChecked() ? std::string(kWarningLine) + "\r\n" + kDeleteQuestion : kDeleteQuestion;
    // Any answer other than Yes leaves the note untouched.
    if (hub.ctx().message(question, Icon::Exclamation, Buttons::YesNo) != Answer::Yes)
        return;
    // A note with a warning is not deleted here: the dialog opens with Delete set, records the
    // warning's removal, and deletes the note itself on OK.
    if (warning.isChecked()) {
        AllergicDialogState& dialog = hub.allergicDialogState();
        dialog.From = from;
        dialog.Delete = true;
        hub.allergicExtendedInfo().ShowModal();
    } else {
        deleteNote();
    }
}

frmAllergicExtendedInfo::frmAllergicExtendedInfo(WindowHub& hub)
    : QDialog(hub.dialogOwner(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                     Qt::WindowTitleHint),
      hub_(hub),
      state_(hub.allergicDialogState()) {
    setWindowTitle(QStringLiteral("Vistrel"));
    setFixedSize(px(6765), px(2385));
    setFont(msSansSerif(8.25));
    paintBackground(this, Qt::white);

    Frame1 = new QGroupBox(QStringLiteral("Anledning till förändring av status för överkänslighet"), this);
    paintBackground(Frame1, Qt::white);
    Frame1->setGeometry(8, 6, width() - 16, 108);
    txtExtendedMedicalInfo = new TextBox(Frame1);
    txtExtendedMedicalInfo->setGeometry(10, 22, Frame1->width() - 20, Frame1->height() - 32);

    cmdCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    cmdSave = new QPushButton(QStringLiteral("OK"), this);
    cmdSave->setGeometry(width() - 8 - 90, height() - 38, 90, 28);
    cmdCancel->setGeometry(cmdSave->x() - 8 - 90, cmdSave->y(), 90, 28);
    declareKeys(*this, {txtExtendedMedicalInfo, cmdSave, cmdCancel});
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmAllergicExtendedInfo::ShowModal() {
    // The reason box is emptied on each opening, so a reason from an earlier opening is never
    // saved again.
    txtExtendedMedicalInfo->setTextByProgram("");
    txtExtendedMedicalInfo->setFocus();
    exec();
}

std::string frmAllergicExtendedInfo::reason() const {
    return txtExtendedMedicalInfo->text();
}

void frmAllergicExtendedInfo::closeDialog() {
    hub_.unloadAllergicExtendedInfo();
}

void frmAllergicExtendedInfo::cmdSave_Click() {
    // Copied before any step runs, so the catch block can still tell which window called once
    // closeDialog has run.
    const std::string from = state_.From;
    const bool deleting = state_.Delete;
    try {
        if (from == kFromNotes) {
            frmExtendedInfo& notes = hub_.extendedInfo();
            if (deleting) {
                notes.chkAllergic->setChecked(false);
                // Emptied as the program's own change: should the steps
                // below fail, leaving the box must not store an empty note.
                notes.setNoteText("");
                // The history is saved before the note is deleted, so the removal of the warning
                // is stored together with the reason typed here.
                notes.SaveAllergicHistory();
                notes.deleteNote();
            } else {
                notes.SaveAllergicHistory();
            }
            closeDialog();
        } else if (from == kFromMedicineNote) {
            frmMedicalNote& note = hub_.medicalNote();
            if (deleting) {
                note.chkAllergic->setChecked(false);
                note.txtExtendedMedicalInfo->setTextByProgram("");
                note.SaveAllergicHistory();
                // Here, unlike the notes branch, the dialog is closed before deleteNote, which
                // rereads the patient window and unloads the medicine note window.
                closeDialog();
                note.deleteNote();
            } else {
                note.SaveAllergicHistory();
                closeDialog();
            }
        } else {
            closeDialog();
        }
    } catch (const std::exception& e) {
        // After a failure this dialog stays open; for the medicine note the user is also offered a
        // way out of that window with Escape.
        report(hub_.ctx(), ReportForm::FelUppstod, asAppError(e));
        if (from == kFromMedicineNote && hub_.medicalNoteExists())
            hub_.medicalNote().offerEscape();
    }
}

void frmAllergicExtendedInfo::cmdCancel_Click() {
    handled(hub_.ctx(), ReportForm::FelUppstod, [this] {
        // A delete did not come from a box click, so there is nothing to undo.
        if (!state_.Delete) {
            // The click has already changed the box: put it back.
            QCheckBox* box = nullptr;
            if (state_.From == kFromNotes)
                box = hub_.extendedInfo().chkAllergic;
            else if (state_.From == kFromMedicineNote)
                box = hub_.medicalNote().chkAllergic;
            // An unknown From leaves no box to restore.
            if (box)
                box->setChecked(!box->isChecked());
        }
        closeDialog();
    });
}

}  // namespace vistrel
