/*
 * Asks for the reason behind a change to a hypersensitivity warning and hands it to a recorder
 * that the caller supplies. It also asks the delete-note question that decides whether such a
 * reason is needed. ShowModal keeps the recorder for the length of one exec. OK calls the recorder
 * and closes the dialog through the hub only when the recorder returns without throwing.
 */
#include "gui/windows/frm_allergic_extended_info.h"

#include <QGroupBox>
#include <QPushButton>

#include "core/reports.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/widgets/text_box.h"
#include "gui/look/twips.h"
#include "gui/windows/window_hub.h"
#include "gui/windows/window_keys.h"

namespace vistrel {

namespace {
const char* const kDeleteQuestion = "Är du säker på att du vill ta bort notering?";
const char* const kWarningLine = "Denna notering innehåller varning om läkemedelsöverkänslighet.";
}  // namespace

bool AskToDeleteNote(AppContext& ctx, bool warning, const std::function<void()>& deleteNote) {
    // With a warning, the warning line comes first, joined to the question by CR LF.
    const std::string question =
        warning ? std::string(kWarningLine) + "\r\n" + kDeleteQuestion : kDeleteQuestion;
    if (ctx.message(question, Icon::Exclamation, Buttons::YesNo) != Answer::Yes)
        return false;
    // Trace: No gives false and deletes nothing; Yes on a warned note gives true and deletes
    // nothing here; Yes on any other note runs deleteNote and gives false.
    if (warning)
        return true;
    deleteNote();
    return false;
}

frmAllergicExtendedInfo::frmAllergicExtendedInfo(WindowHub& hub)
    : QDialog(hub.dialogOwner(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                     Qt::WindowTitleHint),
      hub_(hub) {
    setWindowTitle(QStringLiteral("Vistrel"));
    setFixedSize(px(6765), px(2385));
    setFont(msSansSerif(8.25));
    paintBackground(this, Qt::white);

    Frame1 = new QGroupBox(QStringLiteral("Anledning till förändring av status för överkänslighet"), this);
    paintBackground(Frame1, Qt::white);
    place(Frame1, 120, 90, twips(width()) - 240, 1620);
    txtExtendedMedicalInfo = new TextBox(Frame1);
    place(txtExtendedMedicalInfo, 150, 330, twips(Frame1->width()) - 300, twips(Frame1->height()) - 480);

    cmdCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    cmdSave = new QPushButton(QStringLiteral("OK"), this);
    place(cmdSave, twips(width()) - 120 - 1350, twips(height()) - 570, 1350, 420);
    // cmdSave is placed first because cmdCancel's position is taken from it: 120 to its left, at
    // the same top.
    place(cmdCancel, twips(cmdSave->x()) - 120 - 1350, twips(cmdSave->y()), 1350, 420);
    declareKeys(*this, {.focusOrder = {txtExtendedMedicalInfo, cmdSave, cmdCancel}});
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

std::optional<std::string> frmAllergicExtendedInfo::ShowModal(
    const std::function<void(const std::string& reason)>& record) {
    record_ = record;
    // Cleared so that a reason from an earlier opening is never returned.
    answer_.reset();
    txtExtendedMedicalInfo->setTextByProgram("");
    txtExtendedMedicalInfo->setFocus();
    exec();
    // Dropped once exec returns, so the caller's recorder is not kept past the call.
    record_ = nullptr;
    return std::move(answer_);
}

std::string frmAllergicExtendedInfo::reason() const {
    return txtExtendedMedicalInfo->text();
}

void frmAllergicExtendedInfo::closeDialog() {
    hub_.unloadAllergicExtendedInfo();
}

void frmAllergicExtendedInfo::cmdSave_Click() {
    const std::string typed = reason();
    try {
        if (record_)
            record_(typed);
    } catch (const std::exception& e) {
        report(hub_.ctx(), ReportForm::ErrorOccurred, asAppError(e));
        // Returning here leaves answer_ empty and the dialog open, so the user can retry or
        // cancel.
        return;
    }
    // Set before closing because ShowModal reads it once exec returns.
    answer_ = typed;
    closeDialog();
}

void frmAllergicExtendedInfo::cmdCancel_Click() {
    closeDialog();
}

}  // namespace vistrel
