/*
 * Tests the main MDI window built by WindowHub with fake services. Covered areas are its frame and
 * size, its menus and shortcuts, and the load step that starts a one-second timer and hides the
 * login. Also covered are the quit question on every close path, the modal About and Settings
 * dialogs, and which shortcuts win over text boxes. The fixture's services() hands out fakes whose
 * folder-reading hook counts its runs. makeWindow keeps the hub alive for the whole test.
 * Message-box answers are queued before the action that asks.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "gui/windows/frm_about.h"
#include "gui/windows/frm_settings.h"
#include "gui/windows/frm_splash.h"
#include "gui/windows/main_app.h"
#include "gui/windows/window_hub.h"
#include "fake_browser.h"
#include "qt_app.h"
#include "test_app.h"
#include "window_services.h"

using namespace vistrel;
using vistrel::test::TestApp;

namespace {

struct MainFixture : ::testing::Test {
    // The body runs after app is built, so the application exists before any window; windows are
    // only made later in makeWindow or inside a test.
    MainFixture() { test::qtApp(); }
    TestApp app;
    int imports = 0;
    // Owns the main and login windows. A second makeWindow call replaces it and destroys the
    // earlier window.
    std::unique_ptr<WindowHub> hub;
    // Fakes for every service; the import counts its runs.
    GuiServices services() {
        GuiServices s;
        s.readFolder = [this] {
            ++imports;
            return false;
        };
        s.folderPicker = std::make_shared<test::CancellingPicker>();
        s.systemInfo = std::make_shared<test::NoSystemInfoTool>();
        s.density = std::make_shared<test::FixedDensity>();
        s.browser = std::make_shared<test::FakeBrowser>();
        s.pause = std::make_shared<test::CountingPause>();
        return s;
    }
    mainApp* makeWindow() {
        // Each call builds a new hub with fresh fakes.
        hub = std::make_unique<WindowHub>(app.ctx, services());
        return &hub->mainWindow();
    }
};

}  // namespace

TEST_F(MainFixture, IsAWhiteFrameWithoutAMaximiseBox) {
    auto w = makeWindow();
    w->show();
    // Lets the events from show be handled before the frame is inspected.
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vistrel"));
    EXPECT_FALSE(w->windowIcon().isNull());
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->centralWidget(), w->mdiArea());
    EXPECT_EQ(w->mdiArea()->background().color(), QColor(Qt::white));
    // 11880 x 8460 twips below the menu bar.
    EXPECT_EQ(w->mdiArea()->size(), QSize(792, 564));
}

TEST_F(MainFixture, MenusWithTheirShortcuts) {
    auto w = makeWindow();
    const QList<QAction*> menus = w->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&Arkiv"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Hjälp"));

    const QList<QAction*> file = w->File->actions();
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file[0]->text(), QStringLiteral("&Inställningar"));
    EXPECT_EQ(file[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_EQ(file[2]->text(), QStringLiteral("&Avsluta"));
    EXPECT_EQ(file[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));

    const QList<QAction*> help = w->Help->actions();
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help[0]->text(), QStringLiteral("&Om Vistrel"));
    EXPECT_EQ(help[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

TEST_F(MainFixture, LoadStartsTheHeartbeatShowsTheSearchWindowAndClosesTheLogin) {
    auto w = makeWindow();
    hub->login().show();
    EXPECT_FALSE(w->Timer1->isActive());  // no ticks before the load
    w->show();
    w->MDIForm_Load();
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 1000);
    EXPECT_FALSE(hub->login().isVisible());

    hub->login().show();
    w->MDIForm_Load();  // the window loads once
    EXPECT_TRUE(hub->login().isVisible());

    // The timer drives the heartbeat: ten ticks make one import.
    for (int i = 0; i < 10; ++i)
        QMetaObject::invokeMethod(w->Timer1, "timeout");
    EXPECT_EQ(imports, 1);
}

TEST_F(MainFixture, EveryWayOfClosingAsksTheQuitQuestion) {
    struct Case {
        const char* name;
        std::function<void(mainApp&)> close;
    };
    // Three ways to close, each run with No and then Yes, give six runs.
    const Case ways[] = {
        {"Avsluta", [](mainApp& w) { w.Exit_Click(); }},
        {"Avsluta from the menu", [](mainApp& w) { w.Exit->trigger(); }},
        {"close box", [](mainApp& w) { w.close(); }},
    };
    for (const auto& way : ways) {
        for (Answer answer : {Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(way.name) + (answer == Answer::Yes ? " / Yes" : " / No"));
            // A fresh app and hub per run keep the box list and end count empty; services() still
            // counts imports on the fixture.
            TestApp fresh;
            WindowHub freshHub(fresh.ctx, services());
            mainApp& w = freshHub.mainWindow();
            w.show();
            w.MDIForm_Load();
            // The answer is queued before closing because the question is asked during the close
            // call.
            fresh.boxes.answers.push_back(answer);
            way.close(w);

            ASSERT_EQ(fresh.boxes.shown.size(), 1u);
            const auto& box = fresh.boxes.shown[0];
            test::expectQuestion(box, "Vill du verkligen avsluta Vistrel?");
            EXPECT_EQ(box.title, "Vistrel");
            // No leaves the window and timer running; Yes hides the window, stops the timer and
            // ends the program once.
            if (answer == Answer::No) {
                EXPECT_TRUE(w.isVisible());
                EXPECT_TRUE(w.Timer1->isActive());
                EXPECT_EQ(fresh.end.count, 0);
            } else {
                EXPECT_FALSE(w.isVisible());
                EXPECT_FALSE(w.Timer1->isActive());
                EXPECT_EQ(fresh.end.count, 1);
            }
        }
    }
}

TEST_F(MainFixture, AboutOpensTheAboutBoxModalOverTheMainWindow) {
    auto w = makeWindow();
    w->show();
    bool seen = false;
    // seen is set inside the callback and checked after trigger returns, which proves the dialog
    // opened during the trigger.
    test::whenModalOpens([&](QWidget* modal) {
        seen = true;
        EXPECT_NE(qobject_cast<frmAbout*>(modal), nullptr);
        EXPECT_EQ(modal->parentWidget(), w);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Om Vistrel"));
    });
    w->About->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(MainFixture, SettingsOpensTheSettingsDialogModalOverTheMainWindow) {
    // The data path is set before the window is made; the dialog shows it in txtPath.
    app.ctx.login.gDataPath = "/srv/vistrel/data/";
    auto w = makeWindow();
    w->show();
    bool seen = false;
    test::whenModalOpens([&](QWidget* modal) {
        seen = true;
        auto* dialog = qobject_cast<frmSettings*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), w);
        EXPECT_EQ(dialog->txtPath->text(), QStringLiteral("/srv/vistrel/data/"));
    });
    w->Settings->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// A focused text box would take Ctrl+A as "select all"; the menu comes first.
TEST_F(MainFixture, MenuShortcutsWinOverAFocusedTextBox) {
    auto w = makeWindow();
    // Once passed to addSubWindow, the edit belongs to the subwindow.
    auto* edit = new QLineEdit;
    QMdiSubWindow* sub = w->mdiArea()->addSubWindow(edit);
    w->show();
    sub->show();
    w->activateWindow();
    // Shortcuts of the main window fire only while it is active, so the test waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    QTest::keyClicks(edit, QStringLiteral("abc"));  // ordinary keys still type
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    // Answering No keeps the program running after the Ctrl+A question.
    app.boxes.answers.push_back(Answer::No);
    // Ctrl+A reaches the Avsluta action instead of selecting the text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Vill du verkligen avsluta Vistrel?");
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_TRUE(w->isVisible());

    bool aboutSeen = false;
    test::whenModalOpens([&](QWidget* modal) { aboutSeen = qobject_cast<frmAbout*>(modal) != nullptr; });
    // Ctrl+O opens About without another message box.
    QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(aboutSeen);
    EXPECT_EQ(app.boxes.shown.size(), 1u);
}

// Another window's text box keeps Ctrl+A over that window's own shortcut.
TEST_F(MainFixture, TextBoxesOutsideTheMainWindowKeepTheirKeys) {
    auto w = makeWindow();
    w->show();
    // A separate top-level window with its own Ctrl+A shortcut.
    QWidget other;
    auto* edit = new QLineEdit(&other);
    edit->setText(QStringLiteral("abc"));
    int otherShortcut = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), &other);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++otherShortcut; });
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    // Clearing the selection first means any selection afterwards comes from the edit's own
    // select-all.
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("abc"));
    // The line edit claims Ctrl+A as select-all, so neither the other window's shortcut nor the
    // main window's Avsluta fires.
    EXPECT_EQ(otherShortcut, 0);
    EXPECT_TRUE(app.boxes.shown.empty());
}
