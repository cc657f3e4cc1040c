#pragma once

#include "core/settings_form.h"

namespace vistrel {

// Qt's own dialog for choosing an existing folder, over the active window.
class QtFolderPicker : public FolderPicker {
public:
    std::optional<std::string> pickFolder(const std::string& title) override;
};

}  // namespace vistrel
