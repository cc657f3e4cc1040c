/*
 * Tests the login window through its public widgets: each test runs Form_Load, optionally shows
 * the window, then sends keys or clicks. It checks the window's visibility, focus and tab order,
 * and the fake message boxes, HTTP posts and program-end counter. It also checks the settings file
 * and the callback that stands for opening the main window. Helpers write a settings file before
 * load, walk the focus chain, deliver Return presses and build login replies. The fixture creates
 * the Qt application before the window, so that order must be kept.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/windows/frm_splash.h"
#include "platform/files.h"
#include "qt_app.h"
#include "test_app.h"

using namespace vistrel;

namespace {

// Writes the settings file that Form_Load reads. saveUsername goes into the SaveUsername element
// unchecked, so a non-numeric value such as "ja" makes a file the load rejects. The system folder
// is created first so the path under it exists.
void writeSettings(const AppContext& ctx, const std::string& saveUsername, const std::string& username) {
    files::createFolder(ctx.systemFolder());
    test::writeFile(ctx.settingsPath(),
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings><Username>" + username +
                        "</Username><SaveUsername>" + saveUsername +
                        "</SaveUsername><DataPath>/d/</DataPath><Server>https://s.example.org</Server>"
                        "<LoginUrl>/login</LoginUrl><InitXmlUrl>/init</InitXmlUrl></Settings>");
}

// The controls that take the focus, in the order Tab visits them from `start`.
std::vector<QWidget*> tabOrderFrom(QWidget* start) {
    // start is always the first entry, even without Tab focus. The loop ends when the chain wraps
    // back to start, so each widget is listed once. Widgets without Qt::TabFocus, such as labels
    // and the picture, are skipped.
    std::vector<QWidget*> order{start};
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w);
    return order;
}

void pressEnter(QWidget* target) {
    // Only a press is sent, with the "\r" text a real Return carries. sendEvent delivers it
    // synchronously, so its effects can be checked right after the call.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
}

// Every reply has status 200. The tests pass a Message with Status 0 for a successful login and
// Status 2 with a Description for a refusal.
HttpResponse answer(const std::string& messages) {
    return {200, "<LoginResponse><Signature>Anna</Signature>" + messages + "</LoginResponse>"};
}

class LoginWindow : public ::testing::Test {
protected:

    // Members initialise in declaration order, so the application exists before splash builds its
    // widgets. Moving this below splash would create widgets without an application.
    QApplication& qt = test::qtApp();  // before any widget
    test::TestApp app;
    int mainWindowOpened = 0;
    // Opening the main window is observed only through this counter.
    frmSplash splash{app.ctx, [this] { ++mainWindowOpened; }};
};

}  // namespace

TEST_F(LoginWindow, FirstStartShowsAnEmptyWindowWithTheCaretInTheUserName) {
    splash.Form_Load();
    splash.show();

    EXPECT_EQ(splash.windowTitle().toStdString(), "Vistrel Inloggning");
    // The window has a fixed size of 435 x 324 pixels.
    EXPECT_EQ(splash.size(), QSize(435, 324));
    EXPECT_TRUE(splash.txtUsername->text().isEmpty());
    EXPECT_FALSE(splash.chkSaveUsername->isChecked());
    EXPECT_EQ(splash.focusWidget(), splash.txtUsername);
    EXPECT_EQ(tabOrderFrom(splash.txtUsername),
              (std::vector<QWidget*>{splash.txtUsername, splash.txtPassword, splash.Submit,
                                     splash.chkSaveUsername, splash.Command1}));
    // With no settings file present, the load creates one.
    EXPECT_TRUE(files::fileExists(app.ctx.settingsPath()));
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(LoginWindow, ShowsTheCaptionsTheSupportLineAndThePicture) {
    splash.Form_Load();

    EXPECT_EQ(splash.Label1->text().toStdString(), "Användarnamn:");
    EXPECT_EQ(splash.Label2->text().toStdString(), "Lösenord:");
    EXPECT_EQ(splash.Submit->text().toStdString(), "Logga in");
    EXPECT_EQ(splash.Label3->text().toStdString(), "Spara användarnamn");
    EXPECT_EQ(splash.Label4->text().toStdString(), "Kontakt");
    EXPECT_EQ(splash.Command1->text().toStdString(), "Avsluta");
    EXPECT_EQ(splash.txtPassword->echoMode(), QLineEdit::Password);
    // Submit is not a default button, so Enter cannot reach it that way. The window handles Enter
    // itself, as the Enter tests below show.
    EXPECT_FALSE(splash.Submit->isDefault());

    const QStringList lines = splash.lblSupportInfo->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Telefon: ")) && lines[0].contains(QStringLiteral(" | Fax: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("E-post: ")) && lines[1].contains(QLatin1Char('@'))) << lines[1].toStdString();

    // The picture covers the whole client area behind the controls.
    EXPECT_EQ(splash.Image1->geometry(), splash.rect());
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
}

TEST_F(LoginWindow, ARememberedUserPutsTheCaretInThePasswordAndTheNameLast) {
    // SaveUsername "1" makes the load fill in the name and tick the box.
    writeSettings(app.ctx, "1", "anna");

    splash.Form_Load();
    splash.show();

    EXPECT_EQ(splash.txtUsername->text().toStdString(), "anna");
    EXPECT_TRUE(splash.chkSaveUsername->isChecked());
    EXPECT_EQ(splash.focusWidget(), splash.txtPassword);
    // With a remembered name, the name box moves to the end of the tab order.
    EXPECT_EQ(tabOrderFrom(splash.txtPassword),
              (std::vector<QWidget*>{splash.txtPassword, splash.Submit, splash.chkSaveUsername,
                                     splash.Command1, splash.txtUsername}));
}

TEST_F(LoginWindow, ADamagedSettingsFileEndsTheProgramAtLoad) {
    // "ja" is not a number, so the load shows one box and ends the program. The name box stays
    // empty because the load stops.
    writeSettings(app.ctx, "ja", "anna");

    splash.Form_Load();

    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Typmatchningsfel 13");
    EXPECT_EQ(app.end.count, 1);
    EXPECT_TRUE(splash.txtUsername->text().isEmpty());
}

TEST_F(LoginWindow, EnterInEitherTextBoxOrOnAButtonStartsExactlyOneAttempt) {
    // Enter on the checkbox also logs in, just as it does in either text box or on Submit.
    const std::vector<std::function<QWidget*(frmSplash&)>> controls{
        [](frmSplash& w) { return w.txtUsername; },
        [](frmSplash& w) { return w.txtPassword; },
        [](frmSplash& w) { return w.Submit; },
        [](frmSplash& w) { return w.chkSaveUsername; },
    };
    for (const auto& control : controls) {
        // A fresh app and window for each control start the post list and the open count at zero.
        // The fixture's splash is not used here.
        test::TestApp fresh;
        int opened = 0;
        frmSplash window(fresh.ctx, [&] { ++opened; });
        QWidget* target = control(window);
        SCOPED_TRACE(target->metaObject()->className());
        window.Form_Load();
        window.show();
        window.txtUsername->setText(QStringLiteral("anna"));
        window.txtPassword->setText(QStringLiteral("hemligt"));
        // One queued reply per expected post; Status 0 counts as a successful login.
        fresh.http.replies.push_back([](const std::string&, const std::string&) {
            return answer("<Message><Status>0</Status></Message>");
        });
        target->setFocus();

        pressEnter(target);

        // Exactly one post shows that a single Enter is not handled twice.
        EXPECT_EQ(fresh.http.posts.size(), 1u);
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(window.isVisible());
    }
}

// With a remembered user the window declares its keys again at load: Enter
// in either box, or with no control focused, still starts one attempt.
TEST_F(LoginWindow, ARememberedUsersEnterStartsExactlyOneAttempt) {
    const std::vector<std::function<QWidget*(frmSplash&)>> targets{
        [](frmSplash& w) { return w.txtPassword; },
        [](frmSplash& w) { return w.txtUsername; },
        [](frmSplash& w) -> QWidget* { return &w; },
    };
    for (const auto& target : targets) {
        test::TestApp fresh;
        writeSettings(fresh.ctx, "1", "anna");
        int opened = 0;
        frmSplash window(fresh.ctx, [&] { ++opened; });
        window.Form_Load();
        window.show();
        QWidget* to = target(window);
        SCOPED_TRACE(to->metaObject()->className());
        window.txtPassword->setText(QStringLiteral("hemligt"));
        fresh.http.replies.push_back([](const std::string&, const std::string&) {
            return answer("<Message><Status>0</Status></Message>");
        });
        // For the window itself, clearing the focus makes Enter arrive with no focused control.
        if (to == &window) {
            if (QWidget* f = window.focusWidget())
                f->clearFocus();
        } else {
            to->setFocus();
        }

        pressEnter(to);

        EXPECT_EQ(fresh.http.posts.size(), 1u);
        EXPECT_EQ(opened, 1);
    }
}

TEST_F(LoginWindow, EnterOnAFocusedAvslutaEndsTheProgramWithoutAnAttempt) {
    splash.Form_Load();
    splash.show();
    splash.txtUsername->setText(QStringLiteral("anna"));
    splash.txtPassword->setText(QStringLiteral("hemligt"));
    splash.Command1->setFocus();
    // Enter on the focused Command1 acts like a click: the program ends and nothing is posted.
    pressEnter(splash.Command1);
    EXPECT_EQ(app.end.count, 1);
    EXPECT_TRUE(app.http.posts.empty());
    EXPECT_EQ(mainWindowOpened, 0);
}

TEST_F(LoginWindow, EscapeDoesNothing) {
    splash.Form_Load();
    splash.show();
    QTest::keyClick(splash.txtUsername, Qt::Key_Escape);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(app.end.count, 0);
}

TEST_F(LoginWindow, OtherKeysStartNothing) {
    splash.Form_Load();
    // The window is not shown, so the key goes straight to the name box.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(splash.txtUsername, &press);

    EXPECT_EQ(splash.txtUsername->text().toStdString(), "a");  // the key still reaches the box
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(LoginWindow, LoggingInWithEmptyFieldsKeepsTheWindowAsTyped) {
    splash.Form_Load();
    splash.show();
    // The password stays empty, so the attempt is refused locally with a message and no post is
    // sent.
    splash.txtUsername->setText(QStringLiteral("anna"));

    splash.Submit->click();

    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Fyll i Användarnamn samt Lösenord.");
    EXPECT_TRUE(app.http.posts.empty());
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.txtUsername->text().toStdString(), "anna");
}

TEST_F(LoginWindow, ARefusalKeepsTheWindowOpenAndSuccessClosesIt) {
    splash.Form_Load();
    splash.show();
    splash.txtUsername->setText(QStringLiteral("anna"));
    splash.txtPassword->setText(QStringLiteral("hemligt"));
    splash.chkSaveUsername->setChecked(true);
    // The two replies are used in order, one per click: the first is a refusal, the second a
    // success.
    app.http.replies.push_back([](const std::string&, const std::string&) {
        return answer("<Message><Status>2</Status><Description>Nej.</Description></Message>");
    });
    app.http.replies.push_back([](const std::string&, const std::string&) {
        return answer("<Message><Status>0</Status></Message>");
    });

    splash.Submit->click();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(mainWindowOpened, 0);

    splash.Submit->click();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(mainWindowOpened, 1);
    EXPECT_EQ(app.end.count, 0);

    // The remember box was written back at the attempt.
    EXPECT_NE(test::readFile(app.ctx.settingsPath()).find("<SaveUsername>1</SaveUsername>"), std::string::npos);
}

TEST_F(LoginWindow, AvslutaEndsTheProgramWithoutAQuestion) {
    splash.Form_Load();
    // Command1 works without the window being shown.
    splash.Command1->click();

    EXPECT_EQ(app.end.count, 1);
    EXPECT_TRUE(app.boxes.shown.empty());
}
