#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>

class QSocketNotifier;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace vistrel::browser {

// One browser window driven over standard input and output, one command
// per line, one answer line per command, in order:
//
//   (at start)                    -> hello 1
//   navigate <url>                -> ok
//   ready                         -> ready <0|1|4>   or   failed <reason>
//   setfield <form> <field> <v>   -> ok   or   error 438 <description>
//   submit <form>                 -> ok   or   error 438 <description>
//   maximize | show | activate    -> ok
//   close                         -> ok, then the program ends
//
// Every argument, reason and description is hex-encoded UTF-8, so values
// with blanks and line breaks stay on one line; an empty <form> means the
// page's first form. Nothing a command carries is ever written anywhere
// else: a value may hold a password.
//
// When standard input ends (the driving program let go), the browser stays
// open for its user if its window is showing, and ends otherwise: a window
// nobody can see would never be closed.
class BrowserHost : public QObject {
    Q_OBJECT
public:
    BrowserHost();
    ~BrowserHost() override;
    void start();

private:
    void readInput();
    void runNext();
    void run(const QByteArray& line);
    void answer(const QByteArray& line);
    void finish(const QByteArray& line);
    // `navigates`: the script submits a form, so the page loads anew.
    void runFormScript(const QString& script, const QString& what, bool navigates);
    void endOfInput();

    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<QWebEngineView> view_;
    QWebEnginePage* page_ = nullptr;  // owned by view_
    QSocketNotifier* input_ = nullptr;
    QByteArray buffer_;
    QList<QByteArray> queue_;
    bool busy_ = false;
    bool inputEnded_ = false;
    int readyState_ = 0;
    int loadsStarted_ = 0;
    QString failure_;
};

}  // namespace vistrel::browser
