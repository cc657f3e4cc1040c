#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "gui/adapters/qt_message_box.h"
#include "qt_app.h"

using namespace vistrel;

namespace {

// What a shown box held.
struct Seen {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QWidget* owner = nullptr;
};

// Reads the next box, then answers it with the button whose text is
// `press`, or with Enter when `press` is empty.
Seen& answerNext(Seen& seen, const QString& press = {}) {
    test::whenModalOpens([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.icon = box->icon();
        seen.owner = box->parentWidget();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        seen.buttons.sort();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    return seen;
}

}  // namespace

// The program's text as it stands, under its title, with the picture the
// program asked for and one button.
TEST(QtMessageBox, ShowsTheTextAsItStandsWithTheIconAskedFor) {
    test::qtApp();
    const std::pair<Icon, QMessageBox::Icon> icons[] = {{Icon::None, QMessageBox::NoIcon},
                                                        {Icon::Critical, QMessageBox::Critical},
                                                        {Icon::Exclamation, QMessageBox::Warning},
                                                        {Icon::Information, QMessageBox::Information}};
    for (const auto& [icon, shown] : icons) {
        SCOPED_TRACE(static_cast<int>(icon));
        Seen seen;
        answerNext(seen);
        EXPECT_EQ(QtMessageBoxes().show("Söder<b>x</b> &amp;", "Vistrel", icon, Buttons::Ok), Answer::Ok);
        EXPECT_EQ(seen.title, QStringLiteral("Vistrel"));
        EXPECT_EQ(seen.text, QStringLiteral("Söder<b>x</b> &amp;"));
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.icon, shown);
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    }
}

// A question is answered "Ja" or "Nej"; Enter answers "Ja".
TEST(QtMessageBox, AQuestionIsAnsweredJaOrNej) {
    test::qtApp();
    const std::pair<QString, Answer> answers[] = {
        {QStringLiteral("&Ja"), Answer::Yes}, {QStringLiteral("&Nej"), Answer::No}, {QString(), Answer::Yes}};
    for (const auto& [press, answer] : answers) {
        SCOPED_TRACE(press.toStdString());
        Seen seen;
        answerNext(seen, press);
        EXPECT_EQ(QtMessageBoxes().show("Vill du avsluta?", "Vistrel", Icon::Exclamation, Buttons::YesNo), answer);
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nej")}));
        EXPECT_EQ(seen.defaultButton, QStringLiteral("&Ja"));
    }
}

// The box belongs to the window the user works in.
TEST(QtMessageBox, TheActiveWindowOwnsTheBox) {
    test::qtApp();
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Seen seen;
    answerNext(seen);
    QtMessageBoxes().show("x", "Vistrel", Icon::None, Buttons::Ok);
    EXPECT_EQ(seen.owner, &window);
}
