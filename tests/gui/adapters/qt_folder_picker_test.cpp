#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QWidget>

#include "gui/adapters/qt_folder_picker.h"
#include "qt_app.h"
#include "test_app.h"

using namespace vistrel;

// Qt's folder dialog over the window the user works in, under the title
// the program gives; the chosen folder comes back as its full path.
TEST(QtFolderPicker, GivesTheChosenFolderOrNothingWhenCancelled) {
    test::qtApp();
    test::TempDir dir;
    QDir(QString::fromStdString(dir.path())).mkdir(QStringLiteral("Patienter"));
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QString title;
    QWidget* owner = nullptr;
    bool foldersOnly = false;
    test::whenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        owner = dialog->parentWidget();
        foldersOnly = dialog->fileMode() == QFileDialog::Directory &&
                      dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->setDirectory(QString::fromStdString(dir.path() + "/Patienter"));
        static_cast<QDialog*>(dialog)->accept();  // as its "Välj" button does
    });
    EXPECT_EQ(QtFolderPicker().pickFolder("Välj en katalog"), dir.path() + "/Patienter");
    EXPECT_EQ(title, QStringLiteral("Välj en katalog"));
    EXPECT_EQ(owner, &window);
    EXPECT_TRUE(foldersOnly);

    test::whenModalOpens([](QWidget* modal) { qobject_cast<QFileDialog*>(modal)->reject(); });
    EXPECT_EQ(QtFolderPicker().pickFolder("Välj en katalog"), std::nullopt);
}
