#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "core/app_context.h"
#include "core/heartbeat.h"
#include "core/settings_form.h"
#include "core/system_info.h"

namespace vistrel {

class frmSplash;
class mainApp;

// What the windows need from outside themselves. Empty members get the
// program's own: the import of the incoming folder, Qt's folder picker,
// the system-information tools on the search path.
struct GuiServices {
    std::function<bool()> readFolder;
    std::shared_ptr<FolderPicker> folderPicker;
    std::shared_ptr<SystemInfoTool> systemInfo;
};

// Owns the single instance of every window and gives the windows each
// other. A window comes into being hidden at its first use, its load
// handler runs then; unloading destroys its widgets, and the next use
// builds them anew. What a window keeps for the whole run lives here,
// outside its widgets.
class WindowHub final : public PatientWindowSeam {
public:
    WindowHub(AppContext& ctx, GuiServices services);
    ~WindowHub() override;
    WindowHub(const WindowHub&) = delete;
    WindowHub& operator=(const WindowHub&) = delete;

    AppContext& ctx() { return ctx_; }
    const GuiServices& services() const { return services_; }

    // Loads and shows the login window. False when its load ended the
    // program (the settings file could not be made or read).
    bool start();
    frmSplash& login();
    void closeLogin();

    // The main window, made at first use; opened (shown, loaded) once,
    // after a successful login.
    mainApp& mainWindow();
    void openMainWindow();

    // The heartbeat's view of the patient window.
    bool isVisible() override;
    std::string shownPnr() override;
    void ReadPatientFolder(const std::string& pnr) override;

private:
    AppContext& ctx_;
    GuiServices services_;
    QPointer<frmSplash> login_;
    QPointer<mainApp> main_;
    bool mainOpened_ = false;
};

}  // namespace vistrel
