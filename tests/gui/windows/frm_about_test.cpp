/*
 * Checks the about box frmAbout against a TestApp context and a scripted SystemInfoTool: its fixed
 * layout and texts, closing by keyboard, and what its System Info button does. FakeTool answers
 * locate() with a preset path, answers start() with a preset result and records each path it is
 * asked to start. Either call can be made to throw. The fixture's constructor calls test::qtApp()
 * so that a Qt application exists before any test body builds a frmAbout. Message boxes are not
 * shown on screen but are recorded in the TestApp's boxes.shown, which the tests inspect.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "core/system_info.h"
#include "gui/windows/frm_about.h"
#include "qt_app.h"
#include "test_app.h"

using namespace vistrel;
using vistrel::test::TestApp;

namespace {

// Only this file's tests use it. The throwing flags drive frmAbout's error branches, and started
// records every successful call.
struct FakeTool : SystemInfoTool {
    std::string path;
    bool starts = true;
    bool locateThrows = false;
    bool startThrows = false;
    std::vector<std::string> started;
    // Returns path unchanged, so a default-constructed tool reports an empty path.
    std::string locate() override {
        if (locateThrows)
            throw std::runtime_error("lookup failed");
        return path;
    }
    // The throw comes before the push_back, so a start that throws leaves started as it was.
    bool start(const std::string& p) override {
        if (startThrows)
            throw std::runtime_error("start failed");
        started.push_back(p);
        return starts;
    }
};

struct AboutFixture : ::testing::Test {
    AboutFixture() { test::qtApp(); }
    TestApp app;
    FakeTool tool;
};

}  // namespace

// 5820 / 388 and 3720 / 248 both give 15 twips per pixel.
TEST_F(AboutFixture, ShowsProductVersionAndContactDetails) {
    frmAbout box(app.ctx, tool);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Om Vistrel"));
    EXPECT_EQ(box.size(), QSize(388, 248));  // 5820 x 3720 twips
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(box.windowIcon().isNull());
    EXPECT_FALSE(box.Image1->pixmap().isNull());
    EXPECT_EQ(box.Image1->pixmap().size(), QSize(80, 40));
    EXPECT_EQ(box.lblTitle->text(), QStringLiteral("Vistrel"));
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 1.0.2"));
    EXPECT_EQ(box.Frame1->title(), QStringLiteral("Kontaktinformation"));
    // All five contact labels must be children of the contact frame and carry some text.
    for (QLabel* l : {box.lblDescription, box.Label1, box.Label2, box.Label3, box.Label4}) {
        EXPECT_EQ(l->parentWidget(), box.Frame1);
        EXPECT_FALSE(l->text().isEmpty());
    }
    EXPECT_TRUE(box.Label2->text().startsWith(QStringLiteral("Tel: ")));
    EXPECT_TRUE(box.Label3->text().startsWith(QStringLiteral("Fax: ")));
    EXPECT_TRUE(box.Label4->text().startsWith(QStringLiteral("E-post: ")));
    EXPECT_EQ(box.cmdOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.cmdSysInfo->text(), QStringLiteral("&System Info..."));
    // Because OK is the default button and comes right before System Info in the focus chain,
    // Enter on a freshly opened box presses OK.
    EXPECT_TRUE(box.cmdOK->isDefault());
    EXPECT_EQ(box.cmdOK->nextInFocusChain(), box.cmdSysInfo);
}

// Each key gets a fresh box, so one key closing the box cannot hide a failure of the next.
TEST_F(AboutFixture, EnterAndEscapeCloseTheBox) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        frmAbout box(app.ctx, tool);
        box.open();
        QApplication::processEvents();
        ASSERT_TRUE(box.isVisible());
        // Until the window has taken focus, focusWidget() can be null. Falling back to the box
        // itself makes sure the key event still reaches the dialog.
        QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        EXPECT_FALSE(box.isVisible());
        // Neither Enter nor Escape may reach the System Info action.
        EXPECT_TRUE(tool.started.empty());
    }
}

// The test expects a focused System Info button to take Enter and Return for itself instead of
// passing them to the default OK button.
TEST_F(AboutFixture, EnterOnAFocusedSystemInfoButtonStartsTheTool) {
    tool.path = "/usr/bin/sysinfo";
    frmAbout box(app.ctx, tool);
    box.open();
    QApplication::processEvents();
    box.cmdSysInfo->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box.cmdSysInfo, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(box.cmdSysInfo, &release);
        EXPECT_TRUE(box.isVisible());
    }
    // One start per key, each with the path that locate() returned.
    EXPECT_EQ(tool.started, (std::vector<std::string>{"/usr/bin/sysinfo", "/usr/bin/sysinfo"}));
    // A successful start shows no message box.
    EXPECT_TRUE(app.boxes.shown.empty());

    // Back on OK, Enter closes the box again.
    box.cmdOK->setFocus();
    // Moving focus back to OK makes it the default again, so the next Return closes the box and
    // does not start the tool a third time.
    EXPECT_TRUE(box.cmdOK->isDefault());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box.cmdOK, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box.cmdOK, &release);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(tool.started.size(), 2u);
}

// Every failure path shows the same single "unavailable" message: an empty path, start() returning
// false, or either call throwing. Only a successful start shows nothing.
TEST_F(AboutFixture, SystemInfoStartsTheToolOrSaysItIsUnavailable) {
    struct Case {
        const char* name;
        std::string path;
        bool starts, locateThrows, startThrows;
        bool message;
    };
    const Case cases[] = {
        {"no tool on this system", "", true, false, false, true},
        {"tool does not start", "/usr/bin/sysinfo", false, false, false, true},
        {"lookup fails", "", true, true, false, true},
        {"start fails", "/usr/bin/sysinfo", true, false, true, true},
        {"tool starts", "/usr/bin/sysinfo", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new TestApp and FakeTool for each case keep the recorded messages and started paths
        // from carrying over between cases.
        TestApp fresh;
        FakeTool t;
        t.path = c.path;
        t.starts = c.starts;
        t.locateThrows = c.locateThrows;
        t.startThrows = c.startThrows;
        frmAbout box(fresh.ctx, t);
        box.show();
        // click() runs the handler synchronously, so the message list is complete when the checks
        // below run.
        box.cmdSysInfo->click();
        if (c.message) {
            ASSERT_EQ(fresh.boxes.shown.size(), 1u);
            EXPECT_EQ(fresh.boxes.shown[0].text, "System Information Is Unavailable At This Time");
            EXPECT_EQ(fresh.boxes.shown[0].title, "Vistrel");
            EXPECT_EQ(fresh.boxes.shown[0].icon, Icon::None);
            EXPECT_EQ(fresh.boxes.shown[0].buttons, Buttons::Ok);
        } else {
            EXPECT_TRUE(fresh.boxes.shown.empty());
            EXPECT_EQ(t.started, (std::vector<std::string>{"/usr/bin/sysinfo"}));
        }
        EXPECT_TRUE(box.isVisible());  // the box stays open either way
    }
}
