/*
 * Shows a modal Qt message box with plain text, the mapped icon and either OK or Yes/No, and
 * returns the button pressed.
 */
#include "gui/adapters/qt_message_box.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

namespace vistrel {

Answer QtMessageBoxes::show(const std::string& text, const std::string& title, Icon icon,
                            Buttons buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
    // Plain text, so descriptions containing < or & appear literally.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button, so Enter answers yes; the Swedish labels keep J and N as
        // accelerators.
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nej"));
        // Closing the box in any way other than Yes counts as No.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // Ok is returned however the box was closed.
    return Answer::Ok;
}

}  // namespace vistrel
