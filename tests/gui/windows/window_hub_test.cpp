#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "gui/windows/window_hub.h"
#include "hub_fixture.h"

using namespace vistrel;

using HubServices = test::HubFixture;

// A hub missing a service refuses to come into being, so that no test runs
// the real import, folder picker or browser by forgetting one.
TEST_F(HubServices, TheHubTakesEveryServiceFromItsCaller) {
    const std::function<void(GuiServices&)> forget[] = {
        [](GuiServices& s) { s.readFolder = nullptr; }, [](GuiServices& s) { s.folderPicker.reset(); },
        [](GuiServices& s) { s.systemInfo.reset(); },   [](GuiServices& s) { s.density.reset(); },
        [](GuiServices& s) { s.browser.reset(); },      [](GuiServices& s) { s.pause.reset(); },
    };
    for (const auto& one : forget) {
        GuiServices s = services();
        one(s);
        EXPECT_THROW(WindowHub(app.ctx, s), std::invalid_argument);
    }
    EXPECT_NO_THROW(WindowHub(app.ctx, services()));
}
