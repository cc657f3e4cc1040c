#pragma once

#include <functional>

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

class WindowHub;

// The main window: a frame holding the patient windows, the menus, the quit
// question and the heartbeat.
class mainApp : public QMainWindow {
    Q_OBJECT
public:
    explicit mainApp(WindowHub& hub, QWidget* parent = nullptr);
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

    WindowHub& hub_;
    AppContext& ctx_;
    Heartbeat heartbeat_;
    QMdiArea* mdi_;
    bool loaded_ = false;
};

}  // namespace vistrel
