#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "gui/adapters/application_setup.h"
#include "gui/adapters/qt_folder_picker.h"
#include "gui/adapters/qt_message_box.h"
#include "qt_app.h"

using namespace vistrel;

namespace {

// The tests' application is prepared as the program's is.
struct Prepared : ::testing::Test {
    static void SetUpTestSuite() { test::qtApp(); }
};

}  // namespace

// The folder picker of the settings dialog reads as a Swedish user expects.
TEST_F(Prepared, TheFolderPickerSpeaksSwedish) {
    QStringList labels, buttons;
    bool pictures = false;
    test::whenModalOpens([&](QWidget* dialog) {
        for (auto* l : dialog->findChildren<QLabel*>())
            labels << l->text();
        for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
            for (auto* b : box->buttons()) {
                buttons << b->text();
                pictures = pictures || !b->icon().isNull();
            }
        }
    });
    QtFolderPicker picker;
    EXPECT_EQ(picker.pickFolder("Välj en katalog"), std::nullopt);  // closed: cancelled
    EXPECT_TRUE(labels.contains(QStringLiteral("Leta i:"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Välj"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Avbryt"))) << buttons.join(u'|').toStdString();
    EXPECT_FALSE(pictures);
}

TEST_F(Prepared, StandardButtonsAreSwedishAndWithoutPictures) {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Avbryt"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("&Nej"));
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    for (auto* b : box.buttons())
        EXPECT_TRUE(b->icon().isNull());
}

// Without a window manager nothing else gives the keyboard back after a
// modal window: a message box shown over a window that never declared its
// keys, before any other window did, hands it back once it closes.
TEST_F(Prepared, AMessageBoxGivesTheKeyboardBackBeforeAnyWindowDeclaredItsKeys) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    bool closed = false;
    test::whenModalOpens([&](QWidget* box) {
        box->activateWindow();
        // The box has the keyboard once one of its buttons has the focus,
        // which on a busy machine comes a while after it is in front.
        ASSERT_TRUE(QTest::qWaitFor([box] {
            QWidget* focus = QApplication::focusWidget();
            return QApplication::activeWindow() == box && focus && box->isAncestorOf(focus);
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        closed = !box->isVisible();
    });
    QtMessageBoxes().show("Ange personnummer vid sökning", "Vistrel", Icon::None, Buttons::Ok);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_EQ(QApplication::focusWidget(), edit);
}
