/*
 * Tests PathSystemInfoTool, which is given folders to search. locate returns an empty string when
 * the folder holds only an executable script under another name and a non-executable file. start
 * refuses a non-executable file and a missing path, and it launches a found tool without waiting
 * for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/adapters/path_system_info_tool.h"
#include "test_app.h"

using namespace vistrel;
using vistrel::test::TempDir;

namespace {

// owner_all gives the owner read, write and execute and clears every other bit, which lets the
// script run.
void makeExecutable(const std::string& path, const std::string& script) {
    test::writeFile(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace

TEST(SystemInfoTool, FindsNothingWhereNoKnownToolIs) {
    TempDir dir;
    makeExecutable(dir.file("sysinfo"), "#!/bin/sh\n");
    test::writeFile(dir.file("hardinfo"), "not executable");
    PathSystemInfoTool tool({dir.path()});
    EXPECT_EQ(tool.locate(), "");
    EXPECT_FALSE(tool.start(dir.file("hardinfo")));
    EXPECT_FALSE(tool.start(dir.file("missing")));
}

TEST(SystemInfoTool, FindsAKnownToolAndStartsItOnItsOwn) {
    TempDir dir;
    const std::string marker = dir.file("started");
    makeExecutable(dir.file("gnome-system-monitor"), "#!/bin/sh\necho ok > '" + marker + "'\n");
    PathSystemInfoTool tool({dir.path()});
    const std::string found = tool.locate();
    EXPECT_EQ(std::filesystem::path(found), std::filesystem::path(dir.file("gnome-system-monitor")));
    // start returns once the tool is launched. The loop polls for the marker up to 500 times at 20
    // ms, about ten seconds.
    ASSERT_TRUE(tool.start(found));
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(marker));
}
