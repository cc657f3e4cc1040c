#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>

#include "core/app_context.h"
#include "core/heartbeat.h"

class QAction;
class QCloseEvent;
class QEvent;
class QMdiArea;
class QMenu;
class QTimer;

namespace vistrel {

class FolderPicker;
class SystemInfoTool;

// What the main window reaches outside itself; every part may be left empty.
struct MainAppSeams {
    std::function<bool()> readFolder;                   // the import
    std::function<PatientWindowSeam*()> patientWindow;  // null until it exists
    std::function<void(QMdiArea&)> showSearchWindow;    // the search window, inside the frame
    std::function<void()> closeLoginWindow;
    // The About box's system-information tool; the search path when empty.
    std::shared_ptr<SystemInfoTool> systemInfo;
    // The settings dialog's folder picker; the system's own when empty.
    std::shared_ptr<FolderPicker> folderPicker;
};

// The main window: a frame holding the patient windows, the menus, the quit
// question and the heartbeat.
class mainApp : public QMainWindow {
    Q_OBJECT
public:
    mainApp(AppContext& ctx, MainAppSeams seams, QWidget* parent = nullptr);
    ~mainApp() override;

    // Starts the heartbeat, shows the search window and closes the login
    // window; runs once, after the window has been shown.
    void MDIForm_Load();
    void About_Click();
    void Settings_Click();
    void Exit_Click();
    // Asks whether to quit; sets cancel when the user keeps the program.
    void MDIForm_QueryUnload(bool& cancel);
    void MDIForm_Unload();

    Heartbeat& heartbeat() { return heartbeat_; }
    QMdiArea* mdiArea() const { return mdi_; }

    QMenu* File;
    QAction* Settings;
    QAction* space;
    QAction* Exit;
    QMenu* Help;
    QAction* About;
    QTimer* Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Menu commands have no error handler of their own: an error there is
    // reported and the program goes on.
    void guarded(const std::function<void()>& action);

    AppContext& ctx_;
    MainAppSeams seams_;
    Heartbeat heartbeat_;
    QMdiArea* mdi_;
    bool loaded_ = false;
};

}  // namespace vistrel
