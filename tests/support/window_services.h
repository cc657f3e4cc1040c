#pragma once

// Stand-ins for the services of the windows that a test does not look at,
// so that no test opens a real folder picker or finds a real tool.

#include <optional>
#include <string>

#include "core/settings_form.h"
#include "core/system_info.h"
#include "gui/adapters/screen_density.h"

namespace vistrel::test {

// Answers as a user who cancels.
class CancellingPicker : public FolderPicker {
public:
    std::optional<std::string> pickFolder(const std::string&) override { return std::nullopt; }
};

// A system without the system-information tool.
class NoSystemInfoTool : public SystemInfoTool {
public:
    std::string locate() override { return {}; }
    bool start(const std::string&) override { return false; }
};

class FixedDensity : public ScreenDensity {
public:
    int twipsPerPixelX() const override { return twips; }
    int twips = 15;
};

}  // namespace vistrel::test
