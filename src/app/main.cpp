#include <memory>

#include <QApplication>
#include <QIcon>

#include "core/app_context.h"
#include "gui/frm_splash.h"
#include "gui/main_app.h"
#include "import/read_folder.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/memory.h"
#include "gui/qt_ui.h"

int main(int argc, char* argv[]) {
    vistrel::tuneAllocator();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));

    vistrel::SystemClock clock;
    vistrel::QtMessageBoxes boxes;
    vistrel::QtProgramEnd programEnd;
    vistrel::CurlHttpClient http;
    vistrel::AppContext ctx{QCoreApplication::applicationDirPath().toStdString(), clock, boxes,
                            programEnd, http, {}};

    std::unique_ptr<vistrel::frmSplash> login;
    std::unique_ptr<vistrel::mainApp> mainWindow;

    vistrel::MainAppSeams seams;
    seams.readFolder = [&ctx] { return vistrel::import::ReadFolder(ctx); };
    // The patient windows fill in patientWindow and showSearchWindow.
    seams.closeLoginWindow = [&login] {
        if (login)
            login->close();
    };

    // Opened by a successful login, once.
    auto openMainWindow = [&] {
        if (mainWindow)
            return;
        mainWindow = std::make_unique<vistrel::mainApp>(ctx, seams);
        mainWindow->show();
        // The login window had the keyboard; the main window takes it over.
        mainWindow->raise();
        mainWindow->activateWindow();
        mainWindow->MDIForm_Load();
    };

    login = std::make_unique<vistrel::frmSplash>(ctx, openMainWindow);
    login->Form_Load();
    if (programEnd.ended())
        return 0;  // the settings file could not be made or read
    login->show();
    return app.exec();
}
