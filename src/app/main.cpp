#include <QApplication>

#include "core/app_context.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/qt_ui.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));

    vistrel::SystemClock clock;
    vistrel::QtMessageBoxes boxes;
    vistrel::QtProgramEnd programEnd;
    vistrel::CurlHttpClient http;
    vistrel::AppContext ctx{QCoreApplication::applicationDirPath().toStdString(), clock, boxes,
                            programEnd, http, {}};
    (void)ctx;
    return 0;
}
