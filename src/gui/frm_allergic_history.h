#pragma once

#include <string>

#include <QDialog>

namespace vistrel {

class WindowHub;

// The hypersensitivity history window (being built).
class frmAllergicHistory : public QDialog {
    Q_OBJECT
public:
    explicit frmAllergicHistory(WindowHub& hub);
    void Form_Load() {}
    void listHistory(const std::string&, const std::string&, const std::string&) {}
    void ShowModeless() {}

private:
    WindowHub& hub_;
};

}  // namespace vistrel
