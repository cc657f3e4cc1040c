#include <QApplication>
#include <QCoreApplication>

#include "core/app_context.h"
#include "gui/application_setup.h"
#include "gui/qt_ui.h"
#include "gui/window_hub.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/memory.h"

int main(int argc, char* argv[]) {
    vistrel::tuneAllocator();
    QApplication app(argc, argv);
    vistrel::prepareApplication(app);

    vistrel::SystemClock clock;
    vistrel::QtMessageBoxes boxes;
    vistrel::QtProgramEnd programEnd;
    vistrel::CurlHttpClient http;
    vistrel::AppContext ctx{QCoreApplication::applicationDirPath().toStdString(), clock, boxes,
                            programEnd, http, {}};

    vistrel::WindowHub hub(ctx, {});
    if (!hub.start())
        return 0;  // the settings file could not be made or read
    return app.exec();
}
