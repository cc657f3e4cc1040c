/*
 * Builds the desktop program: the Qt application, one context holding the clock, message boxes,
 * program end, HTTP client and busy cursor, and the GUI services handed to the window hub, which
 * then runs the Qt event loop. All of these live in main's frame until app.exec returns, so the
 * services and lambdas that hold references to them stay valid for the whole run.
 */
#include <memory>

#include <QApplication>
#include <QCoreApplication>

#include "core/app_context.h"
#include "gui/adapters/application_setup.h"
#include "gui/adapters/path_system_info_tool.h"
#include "gui/adapters/qt_busy_cursor.h"
#include "gui/adapters/qt_folder_picker.h"
#include "gui/adapters/qt_pause.h"
#include "gui/adapters/qt_message_box.h"
#include "gui/adapters/qt_program_end.h"
#include "gui/adapters/screen_density.h"
#include "gui/windows/window_hub.h"
#include "import/read_folder.h"
#include "platform/browser_process.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/memory.h"

int main(int argc, char* argv[]) {
    // Runs ahead of the QApplication and everything built after it.
    vistrel::tuneAllocator();
    QApplication app(argc, argv);
    vistrel::prepareApplication(app);

    vistrel::SystemClock clock;
    vistrel::QtMessageBoxes boxes;
    vistrel::QtProgramEnd programEnd;
    vistrel::CurlHttpClient http;
    vistrel::QtBusyCursor busyCursor;
    vistrel::AppContext ctx{QCoreApplication::applicationDirPath().toStdString(), clock, boxes,
                            programEnd, http, {}, busyCursor};

    vistrel::GuiServices services;
    vistrel::import::FailingMessages failingMessages;
    // Captures ctx and failingMessages by reference; failingMessages carries state from one
    // ReadFolder call to the next, so it must outlive every call, as a local of main does.
    services.readFolder = [&ctx, &failingMessages] { return vistrel::import::ReadFolder(ctx, failingMessages); };
    services.folderPicker = std::make_shared<vistrel::QtFolderPicker>();
    services.systemInfo = std::make_shared<vistrel::PathSystemInfoTool>();
    services.density = std::make_shared<vistrel::QtScreenDensity>();
    vistrel::BrowserProgram browser;
    browser.path = vistrel::ProcessBrowser::pathIn(ctx.programFolder);
    services.browser = std::make_shared<vistrel::ProcessBrowser>(browser);
    services.pause = std::make_shared<vistrel::QtPause>();

    vistrel::WindowHub hub(ctx, services);
    if (!hub.start())
        return 0;  // the settings file could not be made or read
    return app.exec();
}
