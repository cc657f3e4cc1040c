#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>

#include "gui/adapters/application_setup.h"

namespace vistrel::test {

// The one QApplication of a test program, made on first use, offscreen
// unless a platform was chosen, and prepared as the program prepares its own.
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "vistrel-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* made = new QApplication(argc, argv);
        prepareApplication(*made);
        return made;
    }();
    return *app;
}

// Answers the next modal window a handler opens: runs `answer` on it as
// soon as it is open, then closes it unless `answer` already did.
// Armed while a modal window is in front (from that window's answer), it
// waits for one opened over it: the key that opens that one lets the event
// loop turn first, between its press and its release. The window below is
// answered only once it has left the front and come back.
inline void whenModalOpens(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QPointer<QWidget> below = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, [poll, answer, below]() mutable {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (modal && modal == below)
            return;
        below = nullptr;
        if (modal) {
            // The timer, and this closure with it, goes only after the answer:
            // an answer that waits lets deferred deletions run.
            poll->stop();
            answer(modal);
            if (modal && modal->isVisible())
                modal->close();
            poll->deleteLater();
        }
    });
    poll->start();
}

// While it lives, a modal window that should not have opened is let go
// again through `dismiss`; `seen` tells whether one opened.
class UnexpectedModal {
public:
    explicit UnexpectedModal(std::function<void(QWidget*)> dismiss = [](QWidget* w) { w->close(); }) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this, dismiss] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = true;
                dismiss(modal);
            }
        });
        poll_.start();
    }
    bool seen = false;

private:
    QTimer poll_;
};

}  // namespace vistrel::test
