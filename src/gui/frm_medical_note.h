#pragma once

#include <string>

#include <QDialog>

namespace vistrel {

class WindowHub;

// The medicine note window (being built).
class frmMedicalNote : public QDialog {
    Q_OBJECT
public:
    explicit frmMedicalNote(WindowHub& hub);
    void Form_Load() {}
    void ReadPatientFile(const std::string&, const std::string&) {}
    void ShowModal() {}

private:
    WindowHub& hub_;
};

}  // namespace vistrel
