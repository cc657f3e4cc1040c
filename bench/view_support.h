#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>

#include "core/settings_form.h"
#include "core/system_info.h"
#include "gui/adapters/screen_density.h"
#include "gui/windows/window_hub.h"
#include "platform/error.h"
#include "platform/pause.h"

namespace vistrel::bench {

// The one QApplication of a benchmark of windows, offscreen unless a
// platform was chosen.
inline QApplication& viewApp() {
    static int argc = 1;
    static char name[] = "vistrel-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Services for windows that are measured, not used: nothing is imported,
// picked, started or browsed; the density is the screen's.
inline GuiServices quietServices() {
    struct NoPicker : FolderPicker {
        std::optional<std::string> pickFolder(const std::string&) override { return std::nullopt; }
    };
    struct NoTool : SystemInfoTool {
        std::string locate() override { return {}; }
        bool start(const std::string&) override { return false; }
    };
    struct NoBrowser : Browser {
        std::unique_ptr<BrowserWindow> create() override { throw AppError(0, "no browser in a benchmark"); }
    };
    GuiServices s;
    s.readFolder = [] { return false; };
    s.folderPicker = std::make_shared<NoPicker>();
    s.systemInfo = std::make_shared<NoTool>();
    s.density = std::make_shared<QtScreenDensity>();
    s.browser = std::make_shared<NoBrowser>();
    s.pause = std::make_shared<SleepPause>();
    return s;
}

}  // namespace vistrel::bench
