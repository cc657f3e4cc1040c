/*
 * Wraps SettingsForm in a Qt dialog, and form_ does the work on the path kept as a string. Each
 * handler copies the edit's text into form_.txtPath before calling form_ and copies it back after,
 * because the call may change the path. OK closes the dialog only when form_.OKButton_Click
 * returns true.
 */
#include "gui/windows/frm_settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "gui/look/twips.h"
#include "gui/windows/window_keys.h"

namespace vistrel {

// ---- frmSettings ----

frmSettings::frmSettings(AppContext& ctx, FolderPicker& picker, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      form_(ctx, picker) {
    setWindowTitle(QStringLiteral("Vistrel Inställningar"));
    setFixedSize(px(5085), px(1785));
    setModal(true);

    Label2 = new QLabel(QStringLiteral("Sökväg till patientkatalog:"), this);
    place(Label2, 240, 180, 4560, 225);
    txtPath = new QLineEdit(this);
    place(txtPath, 240, 435, 3495, 300);
    cmdBrowse = new QPushButton(QStringLiteral("Bläddra"), this);
    place(cmdBrowse, 3855, 420, 990, 330);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    place(OKButton, 2520, 1200, 1110, 360);
    CancelButton = new QPushButton(QStringLiteral("Avbryt"), this);
    place(CancelButton, 3735, 1200, 1110, 360);

    // Neither button is the default or the cancel button.
    declareKeys(*this, {.focusOrder = {txtPath, cmdBrowse, OKButton, CancelButton}});

    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

void frmSettings::Form_Load() {
    form_.Form_Load();
    txtPath->setText(QString::fromStdString(form_.txtPath));
    txtPath->setFocus(Qt::OtherFocusReason);
}

void frmSettings::cmdBrowse_Click() {
    form_.txtPath = txtPath->text().toStdString();
    form_.cmdBrowse_Click();
    txtPath->setText(QString::fromStdString(form_.txtPath));
}

void frmSettings::OKButton_Click() {
    form_.txtPath = txtPath->text().toStdString();
    // False keeps the dialog open, showing whatever text form_ left.
    const bool closes = form_.OKButton_Click();
    txtPath->setText(QString::fromStdString(form_.txtPath));
    if (closes)
        accept();
}

void frmSettings::CancelButton_Click() {
    // Rejects without handing the typed text to form_.
    reject();
}

void frmSettings::showEvent(QShowEvent* event) {
    // Every showing is a fresh load, as after the dialog was closed.
    if (!event->spontaneous())
        Form_Load();
    // Non-spontaneous shows come from the program's own show or exec. Window-system shows, such as
    // restoring a minimized dialog, keep the typed text.
    QDialog::showEvent(event);
}

}  // namespace vistrel
