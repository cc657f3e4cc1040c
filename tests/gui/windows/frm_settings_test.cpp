/*
 * Tests the settings dialog that edits the data folder path. The dialog shows the path held in the
 * login state. OK makes the typed path end in exactly one slash, creates the folder, and writes
 * the path both to the settings file and to the login state. Browse goes through a folder picker
 * that is passed in and scripted here, and it creates the chosen folder at once. The fixture
 * writes a settings file and sets the login path to "/old/", so each test can check that a cancel
 * or a failure left both untouched.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/windows/frm_settings.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"
#include "qt_app.h"
#include "test_app.h"

using namespace vistrel;

namespace {

// Answers the folder picker from a script.
class ScriptedPicker : public FolderPicker {
public:
    // Records every title it is asked with and returns the scripted choice; left empty, it acts as
    // a cancelled picker.
    std::optional<std::string> pickFolder(const std::string& title) override {
        titles.push_back(title);
        return chosen;
    }
    std::optional<std::string> chosen;
    std::vector<std::string> titles;
};

class SettingsDialog : public ::testing::Test {
protected:
    // Creates the system folder before writing the settings file into it, then sets the login path
    // to match the file.
    SettingsDialog() {
        files::createFolder(app.ctx.systemFolder());
        writeSettings("<DataPath>/old/</DataPath>");
        app.ctx.login.gDataPath = "/old/";
    }

    // Wraps the given elements in a full settings document; an inner text without DataPath yields
    // a file that lacks one.
    void writeSettings(const std::string& inner) {
        test::writeFile(app.ctx.settingsPath(),
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings><Username/>"
                        "<SaveUsername>0</SaveUsername>" + inner + "</Settings>");
    }

    // Reads DataPath back from the settings file as stored; a failed load fails the test too.
    std::string storedPath() {
        xml::Document doc;
        EXPECT_TRUE(doc.loadFile(app.ctx.settingsPath()));
        return doc.selectSingle("//DataPath").text();
    }

    QApplication& qt = test::qtApp();  // before any widget
    test::TestApp app;
    ScriptedPicker picker;
    // Declared after app and picker, because members are built in declaration order and the dialog
    // is given both of them.
    frmSettings dialog{app.ctx, picker, nullptr};
};

}  // namespace

TEST_F(SettingsDialog, ShowsTheDataPathOfTheLoginState) {
    dialog.show();

    EXPECT_EQ(dialog.windowTitle().toStdString(), "Vistrel Inställningar");
    EXPECT_EQ(dialog.size(), QSize(339, 119));
    EXPECT_EQ(dialog.Label2->text().toStdString(), "Sökväg till patientkatalog:");
    EXPECT_EQ(dialog.txtPath->text().toStdString(), "/old/");
}

TEST_F(SettingsDialog, OkStoresThePathWithExactlyOneSeparatorAtTheEnd) {
    struct Case {
        std::string typed, stored;
    };
    const std::string base = app.dir.path();
    files::createFolder(base + "/kept");
    // A typed path without a trailing slash gains one; a path that has one keeps just one.
    for (const Case& c : std::vector<Case>{{base + "/new", base + "/new/"},
                                           {base + "/kept/", base + "/kept/"}}) {
        SCOPED_TRACE(c.typed);
        // Each round shows the dialog again, which reloads the path before the new text is typed.
        dialog.show();
        dialog.txtPath->setText(QString::fromStdString(c.typed));

        dialog.OKButton->click();

        EXPECT_FALSE(dialog.isVisible());
        // OK also created the new folder.
        EXPECT_TRUE(files::folderExists(c.stored));
        EXPECT_EQ(storedPath(), c.stored);
        EXPECT_EQ(app.ctx.login.gDataPath, c.stored);
        EXPECT_EQ(dialog.txtPath->text().toStdString(), c.stored);
        EXPECT_TRUE(app.boxes.shown.empty());
    }
}

TEST_F(SettingsDialog, OkWithAnEmptyPathAsksForOneAndStaysOpen) {
    dialog.show();
    dialog.txtPath->clear();
    // A snapshot of the settings file, to prove that the refused OK wrote nothing.
    const std::string before = test::readFile(app.ctx.settingsPath());

    dialog.OKButton->click();

    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Det måste finnas en sökväg till datakatalogen. ");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(test::readFile(app.ctx.settingsPath()), before);
    EXPECT_EQ(app.ctx.login.gDataPath, "/old/");
}

TEST_F(SettingsDialog, CancelAfterBrowseChangesNothingButTheNewFolderStays) {
    const std::string chosen = app.dir.file("picked");
    picker.chosen = chosen;
    dialog.show();
    const std::string before = test::readFile(app.ctx.settingsPath());

    // Browse asks the picker once, with its title, appends the slash and creates the folder even
    // before OK.
    dialog.cmdBrowse->click();
    EXPECT_EQ(picker.titles, std::vector<std::string>{"Välj en katalog"});
    EXPECT_EQ(dialog.txtPath->text().toStdString(), chosen + "/");
    EXPECT_TRUE(files::folderExists(chosen));

    // Cancel discards the path but not the folder that browsing already made.
    dialog.CancelButton->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(test::readFile(app.ctx.settingsPath()), before);
    EXPECT_EQ(app.ctx.login.gDataPath, "/old/");
    EXPECT_TRUE(files::folderExists(chosen));
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(SettingsDialog, ShowingAgainLoadsThePathAnew) {
    dialog.show();
    dialog.txtPath->setText(QStringLiteral("/typed/"));
    dialog.CancelButton->click();

    // Text typed and then cancelled is not kept, because showing the dialog reloads the login
    // path.
    dialog.show();

    EXPECT_EQ(dialog.txtPath->text().toStdString(), "/old/");
}

TEST_F(SettingsDialog, BrowseCancelledKeepsTheBox) {
    dialog.show();
    // The picker's empty default stands for a cancelled browse, which leaves the text as it was.
    dialog.cmdBrowse->click();
    EXPECT_EQ(dialog.txtPath->text().toStdString(), "/old/");
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(SettingsDialog, BrowseToAFolderThatCannotBeMadeSaysSoButTakesThePath) {
    // The parent folder does not exist, so this folder cannot be created.
    const std::string chosen = app.dir.file("no/such");
    picker.chosen = chosen;
    dialog.show();

    dialog.cmdBrowse->click();

    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // The message starts with a request for a proper folder followed by the platform's description
    // of a missing path, yet the chosen path is still put in the box.
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Välj korrekt sökväg till en katalog. " +
                                                platformDescription(err::kPathNotFound),
                                            0),
              0u)
        << app.boxes.shown[0].text;
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_EQ(dialog.txtPath->text().toStdString(), chosen + "/");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SettingsDialog, AFailedSaveIsReportedAndTheDialogCloses) {
    struct Case {
        std::string name;
        std::string settingsInner;  // empty: a damaged file
        std::string typed;
        std::string prefix;
    };
    const std::string base = app.dir.path();
    const std::vector<Case> cases{
        {"damaged file", "", base + "/a", "Kunde inte läsa inställningsfil.\r\nAnledning: "},
        {"parent missing", "<DataPath>/old/</DataPath>", base + "/x/y",
         "Kontakta support och ange följande fel: 76 "},
        {"no DataPath", "<Server/>", base + "/b", "Kontakta support och ange följande fel: 91 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.boxes.shown.clear();
        // An empty inner text stands for a settings file cut off inside DataPath, which cannot be
        // parsed.
        if (c.settingsInner.empty())
            test::writeFile(app.ctx.settingsPath(), "<Settings><DataPath>");
        else
            writeSettings(c.settingsInner);
        const std::string before = test::readFile(app.ctx.settingsPath());
        dialog.show();
        dialog.txtPath->setText(QString::fromStdString(c.typed));

        dialog.OKButton->click();

        // Every failure is shown once with the critical icon, closes the dialog and leaves the
        // settings file unchanged; only the prefix differs by cause.
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text.rfind(c.prefix, 0), 0u) << app.boxes.shown[0].text;
        EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(test::readFile(app.ctx.settingsPath()), before);
    }
}

TEST_F(SettingsDialog, EnterAndEscapeDoNothingSpecial) {
    dialog.show();
    dialog.txtPath->setText(QString::fromStdString(app.dir.file("typed")));
    // Return in the text box and Escape on each control are sent straight to the focused widget as
    // key presses.
    const std::pair<Qt::Key, QWidget*> keys[] = {
        {Qt::Key_Return, dialog.txtPath},
        {Qt::Key_Escape, dialog.txtPath},
        {Qt::Key_Escape, dialog.OKButton},
        {Qt::Key_Escape, dialog.CancelButton},
    };
    for (const auto& [key, target] : keys) {
        target->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // None of those keys closed the dialog or stored anything, and OK is not the default button,
    // so Return in the text box does not press it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(storedPath(), "/old/");
    EXPECT_TRUE(app.boxes.shown.empty());
    EXPECT_FALSE(dialog.OKButton->isDefault());

    // A focused button takes Enter as a press of its own.
    dialog.OKButton->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.OKButton, &press);
    EXPECT_FALSE(dialog.isVisible());
    // The focused OK stored the typed path with its slash added.
    EXPECT_EQ(storedPath(), app.dir.file("typed") + "/");
}
