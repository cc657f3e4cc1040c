/*
 * Creates the program's windows on demand and links them: the constructor fills each empty service
 * with the program's own, the login window is built at first use and shown by start, and its login
 * callback opens the main window once.
 */
#include "gui/window_hub.h"

#include "gui/frm_splash.h"
#include "gui/main_app.h"
#include "gui/path_system_info_tool.h"
#include "gui/qt_folder_picker.h"
#include "import/read_folder.h"

namespace vistrel {

WindowHub::WindowHub(AppContext& ctx, GuiServices services)
    : ctx_(ctx), services_(std::move(services)) {
    // The default import captures this hub and reads through its context.
    if (!services_.readFolder)
        services_.readFolder = [this] { return import::ReadFolder(ctx_); };
    if (!services_.folderPicker)
        services_.folderPicker = std::make_shared<QtFolderPicker>();
    if (!services_.systemInfo)
        services_.systemInfo = std::make_shared<PathSystemInfoTool>();
}

WindowHub::~WindowHub() {
    // QPointer::data() is null once a window has been destroyed, so deleting it then does nothing.
    delete main_.data();
    delete login_.data();
}

bool WindowHub::start() {
    frmSplash& window = login();
    window.Form_Load();
    // Form_Load can end the program; the window is shown only when it did not.
    if (ctx_.programEnd.ended())
        return false;
    window.show();
    return true;
}

frmSplash& WindowHub::login() {
    if (!login_)
        login_ = new frmSplash(ctx_, [this] { openMainWindow(); });
    return *login_;
}

void WindowHub::closeLogin() {
    if (login_)
        login_->close();
}

mainApp& WindowHub::mainWindow() {
    if (!main_)
        main_ = new mainApp(*this);
    return *main_;
}

void WindowHub::openMainWindow() {
    if (mainOpened_)
        return;
    mainOpened_ = true;
    mainApp& window = mainWindow();
    window.show();
    // The login window had the keyboard; the main window takes it over.
    window.raise();
    window.activateWindow();
    window.MDIForm_Load();
}

bool WindowHub::isVisible() {
    return false;  // no patient window yet
}

std::string WindowHub::shownPnr() {
    return {};
}

void WindowHub::ReadPatientFolder(const std::string&) {}

}  // namespace vistrel
