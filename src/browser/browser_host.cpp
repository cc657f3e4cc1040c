/*
 * Runs a web view in its own process and drives it through a line protocol: each line on standard
 * input is a command followed by space-separated arguments in hex-encoded UTF-8, and each command
 * gets one answer line on standard output. Lines are queued and run in order. A form command sets
 * busy_ until its script's asynchronous result arrives, and only then does runNext resume the
 * queue, so answers come back in command order. Load progress from the page feeds readyState_ and
 * failure_, which the ready command reports; once input ends and nothing is left to run, the
 * program quits unless the view is visible.
 */
#include "browser/browser_host.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cerrno>
#include <unistd.h>

#include "browser/script_literal.h"

namespace vistrel::browser {

namespace {

// The page keeps its console to itself: a page's script may log what it was
// given, and that can hold a password.
class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Arguments and error texts travel hex-encoded so that spaces and newlines inside them cannot
// split a protocol line.
QByteArray hex(const QString& text) {
    return text.toUtf8().toHex();
}

QString unhex(const QByteArray& field) {
    return QString::fromUtf8(QByteArray::fromHex(field));
}

// Passes the text through scriptStringLiteral, so a form name, field name or value reaches the
// script as a literal argument.
QString literal(const QString& text) {
    return QString::fromStdString(scriptStringLiteral(text.toUtf8().toStdString()));
}

// Finds the form (the first one when the name is empty) and runs `action`
// on it; the answer is "ok", "noform" or "nofield". Values arrive as
// string literals, never as script text.
QString formScript(const QString& action) {
    // The action replaces %1 here first; the "(%1, %2, %3)" appended after it is the call, filled
    // later with the three literals, giving a function expression that is called at once.
    return QStringLiteral(
               "(function (formName, fieldName, value) {"
               "  var form = formName === '' ? document.forms[0] : document.forms.namedItem(formName);"
               "  if (!(form instanceof HTMLFormElement)) return 'noform';"
               "  %1"
               "})")
               .arg(action) +
           QStringLiteral("(%1, %2, %3)");
}

// When several controls share the name, the result is a RadioNodeList and its first control is
// set; a control without a value property answers nofield.
const QString kSetField = QStringLiteral(
    "var field = form.elements.namedItem(fieldName);"
    "if (field instanceof RadioNodeList) field = field[0];"
    "if (!field || !('value' in field)) return 'nofield';"
    "field.value = value;"
    "return 'ok';");

// Through the prototype, so a control named "submit" cannot hide the method.
const QString kSubmit = QStringLiteral(
    "HTMLFormElement.prototype.submit.call(form);"
    "return 'ok';");

}  // namespace

BrowserHost::BrowserHost() {
    // A profile without a storage name keeps nothing on disk.
    profile_ = std::make_unique<QWebEngineProfile>();
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);

    view_ = std::make_unique<QWebEngineView>();
    // The page is a child of the view and uses profile_, so deleting the view deletes the page;
    // that is why the destructor resets view_ before the profile goes.
    page_ = new QuietPage(profile_.get(), view_.get());
    view_->setPage(page_);
    view_->resize(1024, 768);
    view_->setWindowTitle(QStringLiteral("Fendra"));

    connect(page_, &QWebEnginePage::titleChanged, view_.get(), [this](const QString& title) {
        // An empty page title falls back to the program's own title.
        view_->setWindowTitle(title.isEmpty() ? QStringLiteral("Fendra") : title);
    });
    connect(page_, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& e) {
        // The copy is needed because rejectCertificate cannot be called through the const
        // reference; rejecting every certificate error stops such a page from loading.
        QWebEngineCertificateError error = e;
        error.rejectCertificate();
    });
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // readyState_ uses 1 for loading and 4 for done; a new start clears any earlier failure,
        // while a failure or a stop is kept until the next start or navigate.
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            ++loadsStarted_;
            readyState_ = 1;
            failure_.clear();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            readyState_ = 4;
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            failure_ = info.errorString().isEmpty()
                           ? QStringLiteral("error %1").arg(info.errorCode())
                           : info.errorString();
            // For an HTTP error the status code replaces the engine's text, so a 404 answer is
            // reported as "HTTP 404".
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                failure_ = QStringLiteral("HTTP %1").arg(info.errorCode());
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            failure_ = QStringLiteral("stopped");
            break;
        }
    });
}

BrowserHost::~BrowserHost() {
    // The page must go before its profile.
    view_.reset();
}

void BrowserHost::start() {
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &BrowserHost::readInput);
    // The greeting is the first line on standard output, before any answer to a command.
    answer("hello 1");
}

void BrowserHost::answer(const QByteArray& line) {
    QByteArray bytes = line + '\n';
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // Loops because write may take only part of the line; an interrupted write is retried, and any
    // other failure or a zero-byte write drops the rest of the line.
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // nobody listens any more
        p += n;
        left -= n;
    }
}

void BrowserHost::readInput() {
    char chunk[65536];
    // One read takes up to 64 KiB; a line split across reads waits in buffer_ until its newline
    // arrives.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
        return;
    // End of input or a read error disables the notifier so it stops firing on a closed stream; if
    // a command is still running or queued, runNext ends the program later instead.
    if (n <= 0) {
        input_->setEnabled(false);
        inputEnded_ = true;
        if (!busy_ && queue_.isEmpty())
            endOfInput();
        return;
    }
    buffer_.append(chunk, n);
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
        queue_.append(buffer_.left(end));
        buffer_.remove(0, end + 1);
    }
    runNext();
}

void BrowserHost::runNext() {
    // Stops as soon as a command sets busy_; finish calls back into here once the script has
    // answered.
    while (!busy_ && !queue_.isEmpty())
        run(queue_.takeFirst());
    if (!busy_ && queue_.isEmpty() && inputEnded_)
        endOfInput();
}

void BrowserHost::endOfInput() {
    if (!view_->isVisible())
        QApplication::quit();
}

void BrowserHost::finish(const QByteArray& line) {
    answer(line);
    busy_ = false;
    runNext();
}

void BrowserHost::runFormScript(const QString& script, const QString& what, bool navigates) {
    busy_ = true;
    // Counted before the script runs, so the callback can tell whether a load began in between.
    const int loadsBefore = loadsStarted_;
    page_->runJavaScript(script, QWebEngineScript::MainWorld,
                         [this, what, navigates, loadsBefore](const QVariant& result) {
        // Any result other than the three known strings, such as the empty value of a script that
        // failed, falls through to the last error answer.
        const QString r = result.toString();
        // A submitted form is loading its answer from now on, even before
        // the engine reports that the load started.
        if (r == QLatin1String("ok") && navigates && loadsStarted_ == loadsBefore)
            readyState_ = 1;
        if (r == QLatin1String("ok"))
            finish("ok");
        else if (r == QLatin1String("noform"))
            finish("error 438 " + hex(QStringLiteral("Sidan har inget sådant formulär.")));
        else if (r == QLatin1String("nofield"))
            finish("error 438 " + hex(QStringLiteral("Formuläret har inget fält %1.").arg(what)));
        else
            finish("error 438 " + hex(QStringLiteral("Sidan kunde inte nås med skript.")));
    });
}

void BrowserHost::run(const QByteArray& line) {
    // For example, "setfield 666f726d 6e616d65 78" gives the form "form", the field "name" and the
    // value "x"; a missing argument reads as an empty string.
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray& command = parts.first();
    const auto arg = [&](qsizetype i) { return i < parts.size() ? unhex(parts[i]) : QString(); };

    if (command == "navigate") {
        // StrictMode rejects malformed addresses; an invalid or scheme-less address is still
        // answered ok, but it is recorded as a failure that the next ready command reports.
        const QUrl url(arg(1), QUrl::StrictMode);
        readyState_ = 1;
        failure_.clear();
        if (!url.isValid() || url.scheme().isEmpty()) {
            failure_ = QStringLiteral("invalid address");
            answer("ok");
            return;
        }
        page_->load(url);
        answer("ok");
    } else if (command == "ready") {
        if (!failure_.isEmpty())
            answer("failed " + hex(failure_));
        else
            answer("ready " + QByteArray::number(readyState_));
    } else if (command == "setfield") {
        const QString field = arg(2);
        // The three literals go into one arg call, which fills %1 to %3 in a single pass, so a %
        // sign inside a value is not taken for a placeholder.
        runFormScript(formScript(kSetField).arg(literal(arg(1)), literal(field), literal(arg(3))),
                      field, false);
    } else if (command == "submit") {
        // Submitting reads no field and no value, so both are empty literals; navigates being true
        // marks the page as loading at once.
        runFormScript(formScript(kSubmit).arg(literal(arg(1)), literal(QString()), literal(QString())),
                      QString(), true);
    } else if (command == "maximize") {
        view_->showMaximized();
        answer("ok");
    } else if (command == "show") {
        view_->setVisible(true);
        answer("ok");
    } else if (command == "activate") {
        view_->raise();
        view_->activateWindow();
        answer("ok");
    } else if (command == "close") {
        // Answered before closing, so the caller gets its reply before the process quits.
        answer("ok");
        view_->close();
        QApplication::quit();
    } else {
        answer("error 5 " + hex(QStringLiteral("Okänt kommando.")));
    }
}

}  // namespace vistrel::browser
