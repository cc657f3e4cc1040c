#pragma once

#include <optional>
#include <string>

#include "core/app_context.h"

namespace vistrel {

// The system's folder picker, behind a seam so tests can answer it.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The full path of the chosen folder, or nothing when the user cancelled.
    // May raise an AppError when the picker cannot be shown.
    virtual std::optional<std::string> pickFolder(const std::string& title) = 0;
};

// What the settings dialog does, without the widgets: `txtPath` stands for
// the text of the path box.
class SettingsForm {
public:
    SettingsForm(AppContext& ctx, FolderPicker& picker) : ctx_(ctx), picker_(picker) {}

    std::string txtPath;

    void Form_Load();
    void cmdBrowse_Click();
    // True when the dialog closes (saved, or the save failed and was reported).
    bool OKButton_Click();
    // Stores the path in the settings file and the login state. Raises.
    void SaveDataPath();

private:
    AppContext& ctx_;
    FolderPicker& picker_;
};

}  // namespace vistrel
