/*
 * The settings dialog's logic over a plain path string. Form_Load fills the box from the login
 * state. cmdBrowse_Click lets the user pick a folder and puts it in the box with a trailing
 * separator. OKButton_Click requires a non-empty box and calls SaveDataPath, which writes the path
 * into the settings file and the login state. A failed save is reported, yet the dialog still
 * closes.
 */
#include "core/settings_form.h"

#include "core/errors.h"
#include "core/reports.h"
#include "core/settings.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"

namespace vistrel {

namespace {

bool endsWithSep(const std::string& path) {
    return !path.empty() && path.back() == files::kSep;
}

}  // namespace

void SettingsForm::Form_Load() {
    txtPath = ctx_.login.gDataPath;
}

void SettingsForm::cmdBrowse_Click() {
    // Every step runs even when one before it failed; the last failure is
    // reported at the end.
    std::optional<AppError> failure;
    std::optional<std::string> chosen;
    try {
        chosen = picker_.pickFolder("Välj en katalog");
    } catch (const AppError& e) {
        failure = e;
    }
    if (chosen) {
        try {
            if (!files::folderExists(*chosen))
                files::createFolder(*chosen);
        } catch (const AppError& e) {
            failure = e;
        }
        // The box is filled even when creating the folder failed; "/data/p" becomes "/data/p/",
        // and "/data/p/" stays as it is.
        txtPath = endsWithSep(*chosen) ? *chosen : *chosen + files::kSep;
    }
    if (failure)
        ctx_.message("Välj korrekt sökväg till en katalog. " + failure->description(), Icon::None);
}

bool SettingsForm::OKButton_Click() {
    if (txtPath.empty()) {
        ctx_.message("Det måste finnas en sökväg till datakatalogen. ", Icon::None);
        return false;
    }
    try {
        SaveDataPath();
    } catch (const std::exception& ex) {
        const AppError e = asAppError(ex);
        // A damaged settings file is shown by its description alone; any other error asks the user
        // to contact support, giving its number.
        report(ctx_, e.number() == errSettingsFile ? ReportForm::Description : ReportForm::Support,
               e);
    }
    return true;
}

void SettingsForm::SaveDataPath() {
    std::string reason;
    std::optional<xml::Document> settings = LoadSettingsFile(ctx_, reason);
    // When the file does not parse, nothing is written and the login state keeps its old path.
    if (!settings)
        throw settingsFileUnreadable(reason);
    xml::Document& doc = *settings;
    if (!files::folderExists(txtPath))
        files::createFolder(txtPath);  // the last level only
    // The stored data path always ends in a separator, because patient file paths are formed as
    // <data path><pnr>.xml with nothing in between.
    if (!endsWithSep(txtPath))
        txtPath += files::kSep;
    doc.selectSingle("//DataPath").setText(txtPath);
    // The login state takes the new path before the file is saved, so a save that raises leaves
    // this session using the new path.
    ctx_.login.gDataPath = txtPath;
    doc.save(ctx_.settingsPath());
}

}  // namespace vistrel
