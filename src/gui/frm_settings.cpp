/*
 * Lets the user choose the folder that holds patient data and writes it to the settings file.
 * SettingsForm keeps the path as a string and does the work through a FolderPicker, the file
 * helpers and the XML document. frmSettings is the Qt dialog around it: it copies its line edit
 * into form_.txtPath before each action and copies it back after. Saving adds a trailing separator
 * and creates the folder's last level when needed. It then stores the path in the DataPath node
 * and in the login's gDataPath, and writes the file.
 */
#include "gui/frm_settings.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/errors.h"
#include "gui/twips.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"

namespace vistrel {

namespace {


// An empty path counts as not ending with the separator.
bool endsWithSep(const std::string& path) {
    return !path.empty() && path.back() == files::kSep;
}

}  // namespace

std::optional<std::string> QtFolderPicker::pickFolder(QWidget* owner, const std::string& title) {
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, QString::fromStdString(title), QString(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives an empty string, which is reported here as no choice.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

// ---- SettingsForm ----

void SettingsForm::Form_Load() {
    txtPath = ctx_.login.gDataPath;
}

void SettingsForm::cmdBrowse_Click(QWidget* owner) {
    // Every step runs even when one before it failed; the last failure is
    // reported at the end.
    std::optional<AppError> failure;
    std::optional<std::string> chosen;
    try {
        chosen = picker_.pickFolder(owner, "Välj en katalog");
    } catch (const AppError& e) {
        failure = e;
    }
    // On cancel, the path is left as it was.
    if (chosen) {
        try {
            if (!files::folderExists(*chosen))
                files::createFolder(*chosen);
        } catch (const AppError& e) {
            failure = e;
        }
        // The separator is added even when creating the folder failed, so the chosen path still
        // reaches the box.
        txtPath = endsWithSep(*chosen) ? *chosen : *chosen + files::kSep;
    }
    // Only the last failure's description is shown.
    if (failure)
        ctx_.message("Välj korrekt sökväg till en katalog. " + failure->description(), Icon::None);
}

bool SettingsForm::OKButton_Click() {
    // Only an empty path keeps the dialog open; every other outcome, failures included, returns
    // true and closes it.
    if (txtPath.empty()) {
        ctx_.message("Det måste finnas en sökväg till datakatalogen. ", Icon::None);
        return false;
    }
    try {
        SaveDataPath();
    } catch (const AppError& e) {
        // A settings-file error is shown as its own text; any other error is wrapped by
        // supportReport together with its number.
        ctx_.message(e.number() == errSettingsFile ? e.description()
                                                   : supportReport(e.number(), e.description()),
                     Icon::Critical);
    } catch (const std::exception& e) {
        ctx_.message(supportReport(err::kInternalError, e.what()), Icon::Critical);
    }
    return true;
}

void SettingsForm::SaveDataPath() {
    xml::Document doc;
    // The settings file is read first, so an unreadable file stops the save before any folder is
    // created or gDataPath changes.
    if (!doc.loadFile(ctx_.settingsPath()))
        throw settingsFileUnreadable(doc.parseReason());
    if (!files::folderExists(txtPath))
        files::createFolder(txtPath);  // the last level only
    if (!endsWithSep(txtPath))
        txtPath += files::kSep;
    doc.selectSingle("//DataPath").setText(txtPath);
    // The path in memory is set before the file is written.
    ctx_.login.gDataPath = txtPath;
    doc.save(ctx_.settingsPath());
}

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

    // Neither button is the default: Enter and Escape do nothing here.
    for (QPushButton* b : {cmdBrowse, OKButton, CancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(txtPath, cmdBrowse);
    setTabOrder(cmdBrowse, OKButton);
    setTabOrder(OKButton, CancelButton);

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
    // The box's current text is handed to the form first, because the form works only on its own
    // copy.
    form_.txtPath = txtPath->text().toStdString();
    form_.cmdBrowse_Click(this);
    txtPath->setText(QString::fromStdString(form_.txtPath));
}

void frmSettings::OKButton_Click() {
    form_.txtPath = txtPath->text().toStdString();
    const bool closes = form_.OKButton_Click();
    txtPath->setText(QString::fromStdString(form_.txtPath));
    // The dialog closes only when the form returns true; an empty path leaves it open.
    if (closes)
        accept();
}

void frmSettings::CancelButton_Click() {
    reject();
}

void frmSettings::showEvent(QShowEvent* event) {
    // Every showing is a fresh load, as after the dialog was closed.
    if (!event->spontaneous())
        Form_Load();
    QDialog::showEvent(event);
}

void frmSettings::keyPressEvent(QKeyEvent* event) {
    // Swallowing these keys also bypasses QDialog's own Escape handling, which would otherwise
    // reject the dialog.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

}  // namespace vistrel
