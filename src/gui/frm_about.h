#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "core/app_context.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vistrel {

// The maker's contact details, as the About box shows them.
namespace maker {
inline constexpr const char* kCompany = "Vistrel Medicinsystem AB";
inline constexpr const char* kAddress = "Box 1234, 111 22 Exempelstad";
inline constexpr const char* kPhone = "010-123 45 00";
inline constexpr const char* kFax = "010-123 45 01";
inline constexpr const char* kSupportMail = "support@vistrel.example";
}  // namespace maker

// Finds and starts the system's system-information program.
class SystemInfoTool {
public:
    virtual ~SystemInfoTool() = default;
    // The full path of the program, empty when this system has none.
    virtual std::string locate() = 0;
    // Starts it on its own, outliving this program; false when it did not start.
    virtual bool start(const std::string& path) = 0;
};

// Looks for one of the usual desktop system-information tools in the given
// folders, or on the search path when none are given.
class PathSystemInfoTool : public SystemInfoTool {
public:
    explicit PathSystemInfoTool(std::vector<std::string> folders = {});
    std::string locate() override;
    bool start(const std::string& path) override;

    // The names looked for, best first.
    static const std::vector<std::string>& knownTools();

private:
    std::vector<std::string> folders_;
};

// The About box: product, version, the maker's contact details and a button
// that starts the system-information tool.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    frmAbout(AppContext& ctx, SystemInfoTool& sysInfo, QWidget* parent = nullptr);

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();

    QLabel* Image1;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QGroupBox* Frame1;
    QLabel* lblDescription;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QFrame* Line1;
    QFrame* Line2;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

private:
    AppContext& ctx_;
    SystemInfoTool& sysInfo_;
};

}  // namespace vistrel
