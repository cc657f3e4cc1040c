#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QGroupBox;
class QPushButton;

namespace vistrel {

struct AppContext;
class TextBox;
class WindowHub;

// The reason dialog of every change of a hypersensitivity warning: from a
// warning box of the medicine note window or of the notes window, or from
// their delete buttons for a note that carries a warning. It only asks:
// the calling window records the change and sets its own controls. Its
// buttons are the only ways to close it.
class frmAllergicExtendedInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmAllergicExtendedInfo(WindowHub& hub);

    void Form_Load() {}
    // Opens modal with an empty reason box. "OK" hands the reason to
    // `record` while the dialog is still open: the dialog closes when it
    // succeeds, and stays open with the error shown when it fails. Returns
    // the reason recorded, or nothing when "Avbryt" closed it.
    std::optional<std::string> ShowModal(const std::function<void(const std::string& reason)>& record);
    void cmdSave_Click();
    void cmdCancel_Click();

    // The reason as typed, line breaks included.
    std::string reason() const;

    QGroupBox* Frame1;
    TextBox* txtExtendedMedicalInfo;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

public slots:
    // Escape and the window system's close do nothing.
    void reject() override {}

private:
    void closeDialog();

    WindowHub& hub_;
    std::function<void(const std::string&)> record_;
    std::optional<std::string> answer_;
};

// The delete buttons' question, with the warning line when the note carries
// a warning. After Yes a note without a warning is deleted at once; true
// when a note with one is to go, which the caller does through the dialog.
bool AskToDeleteNote(AppContext& ctx, bool warning, const std::function<void()>& deleteNote);

}  // namespace vistrel
