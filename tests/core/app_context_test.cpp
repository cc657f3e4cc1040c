#include <gtest/gtest.h>

#include <string>

#include "core/app_context.h"
#include "test_app.h"

using namespace vistrel;

// The program folder's layout, as the program finds it on disk and a user
// or another program puts files there: the paths are spelled out here,
// since every other test reaches the folders through these functions.
TEST(AppContext, TheFoldersOfTheProgramFolder) {
    test::TestApp app;
    for (const std::string& folder : {std::string("/opt/vistrel"), app.dir.path()}) {
        SCOPED_TRACE(folder);
        app.ctx.programFolder = folder;
        EXPECT_EQ(app.ctx.systemFolder(), folder + "/System");
        EXPECT_EQ(app.ctx.settingsPath(), folder + "/System/Settings.xml");
        EXPECT_EQ(app.ctx.inFolder(), folder + "/in/");
        EXPECT_EQ(app.ctx.errorFolder(), folder + "/Error/");
        EXPECT_EQ(app.ctx.defaultDataPath(), folder + "/data/");
    }
}
