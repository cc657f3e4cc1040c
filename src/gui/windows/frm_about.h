#pragma once

#include <QDialog>

#include "core/app_context.h"
#include "core/system_info.h"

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
