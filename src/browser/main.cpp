// vistrel-browser: the window in which Vistrel hands a prescription document
// to Fendra's web prescribing page. Vistrel starts one per hand-off and
// drives it over standard input and output (see browser_host.h); it lives
// on after Vistrel lets go, until its user closes it.

#include <QApplication>
#include <QIcon>

#include <csignal>

#include "browser/browser_host.h"

int main(int argc, char* argv[]) {
    // Answers to a program that has gone must not end the browser.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistrel-browser"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));

    int status = 0;
    {
        vistrel::browser::BrowserHost host;
        host.start();
        status = QApplication::exec();
    }
    return status;
}
