#pragma once

#include <functional>
#include <string>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace vistrel {

class TextBox;
class WindowHub;
struct AllergicDialogState;

// The reason dialog of every change of a hypersensitivity warning: from a
// warning box of the medicine note window ("ShowPat") or of the notes
// window ("ExtInfo"), or from their delete buttons for a note that carries
// a warning. "OK" has the calling window record the change; "Avbryt"
// writes nothing. Its buttons are the only ways to close it.
class frmAllergicExtendedInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmAllergicExtendedInfo(WindowHub& hub);

    void Form_Load() {}
    // Opens modal with an empty reason box; returns when it has closed.
    void ShowModal();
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
    AllergicDialogState& state_;
};

// A click on the warning box of the window `from`: the dialog asks why.
void AskReasonForStatusChange(WindowHub& hub, const std::string& from);

// The delete button of the window `from`: asks, then deletes the note at
// once, or, when `warning` is ticked, through the dialog, which records
// the warning's removal first.
void AskAndDeleteNote(WindowHub& hub, const QCheckBox& warning, const std::string& from,
                      const std::function<void()>& deleteNote);

}  // namespace vistrel
