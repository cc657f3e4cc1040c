/*
 * Tests the settings file in the program's system folder. CheckSettingsFile creates the file with
 * defaults on first start, or reads the remembered user from it. UpdateSettings copies the server
 * values into ctx.login and writes the remember choice back. writeSettings and element build and
 * read back these files. Results are checked through the one message box shown, TestApp's
 * program-end count, the error number raised, or the file left unchanged.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/settings.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/xml.h"
#include "test_app.h"

using namespace vistrel;

namespace {

// Creates the system folder only when it is missing. The file always gets the ISO-8859-1
// declaration and a Settings root around inner.
void writeSettings(const AppContext& ctx, const std::string& inner) {
    if (!files::folderExists(ctx.systemFolder()))
        files::createFolder(ctx.systemFolder());
    test::writeFile(ctx.settingsPath(),
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings>" + inner +
                        "</Settings>");
}

// Gives all three server elements. UpdateSettings fails when a Server stands without LoginUrl, so
// tests that need a complete file use this part.
std::string serverPart(const std::string& server = "https://s.example.org") {
    return "<Server>" + server +
           "</Server><LoginUrl>/in</LoginUrl><InitXmlUrl>/init</InitXmlUrl>";
}

// DataPath is fixed so a test can check that writing the remember choice leaves it as it was.
std::string userPart(const std::string& saveUsername, const std::string& username) {
    return "<Username>" + username + "</Username><SaveUsername>" + saveUsername +
           "</SaveUsername><DataPath>/d/</DataPath>";
}

// Loads the file anew on each call, so it sees what the last write left on disk. It returns the
// first element of that name anywhere in the file.
std::string element(const AppContext& ctx, const std::string& name) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadFile(ctx.settingsPath()));
    return doc.selectSingle("//" + name).text();
}

}  // namespace

// expected pins both the names and their order in the new file. DataPath is the test directory
// plus "/data/". Nothing is shown and the program is not ended.
TEST(CheckSettingsFile, FirstStartCreatesTheSystemFolderAndTheSixDefaults) {
    test::TestApp app;
    ASSERT_FALSE(files::folderExists(app.ctx.systemFolder()));

    std::optional<RememberedUser> user = CheckSettingsFile(app.ctx);

    ASSERT_TRUE(user);
    EXPECT_FALSE(user->remembered);
    EXPECT_EQ(user->username, "");
    EXPECT_TRUE(app.boxes.shown.empty());
    EXPECT_EQ(app.end.count, 0);

    const std::string text = test::readFile(app.ctx.settingsPath());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u) << text;
    xml::Document doc;
    ASSERT_TRUE(doc.loadFile(app.ctx.settingsPath()));
    EXPECT_EQ(doc.root().name(), "Settings");
    std::vector<std::pair<std::string, std::string>> found;
    for (const xml::Node& n : doc.root().children())
        found.emplace_back(n.name(), n.text());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Username", ""},
        {"SaveUsername", "0"},
        {"DataPath", app.dir.path() + "/data/"},
        {"Server", kDefaultServer},
        {"LoginUrl", "/Public/Vistrel/Login.aspx"},
        {"InitXmlUrl", "/Public/Vistrel/InitXML.aspx"},
    };
    EXPECT_EQ(found, expected);
    // The data folder is the program's to be given, not made here.
    EXPECT_FALSE(files::folderExists(app.dir.path() + "/data"));
}

// A system folder without the file is treated as a first start: the file is written and
// SaveUsername reads 0.
TEST(CheckSettingsFile, SystemFolderWithoutAFileGetsANewFile) {
    test::TestApp app;
    files::createFolder(app.ctx.systemFolder());
    ASSERT_TRUE(CheckSettingsFile(app.ctx));
    EXPECT_EQ(element(app.ctx, "SaveUsername"), "0");
}

// SaveUsername is compared as a number, so "01" and " 1" remember the user. "2" and "-1" are read
// without error but do not remember. The name comes back only when remembered, and is empty
// otherwise.
TEST(CheckSettingsFile, RemembersTheUserOnlyWhenSaveUsernameReadsAsOne) {
    struct Case {
        std::string saveUsername;
        bool remembered;
    };
    for (const Case& c : std::vector<Case>{
             {"1", true}, {"01", true}, {" 1", true}, {"0", false}, {"2", false}, {"-1", false}}) {
        SCOPED_TRACE(c.saveUsername);
        test::TestApp app;
        writeSettings(app.ctx, userPart(c.saveUsername, "anna") + serverPart());

        std::optional<RememberedUser> user = CheckSettingsFile(app.ctx);

        ASSERT_TRUE(user);
        EXPECT_EQ(user->remembered, c.remembered);
        EXPECT_EQ(user->username, c.remembered ? "anna" : "");
        EXPECT_TRUE(app.boxes.shown.empty());
        EXPECT_EQ(app.end.count, 0);
    }
}

// Every failure shows exactly one critical box titled Vistrel and ends the program once. A
// non-numeric or empty SaveUsername gives the type-mismatch text, while a missing SaveUsername or
// Username gives the object-not-set text. Parse failures begin with the damaged-file prefix. For a
// missing program folder only " 76" is looked for in the text.
TEST(CheckSettingsFile, ReportsEveryFailureOnceAndEndsTheProgram) {
    struct Case {
        std::string name;
        std::optional<std::string> settings;  // none: the program folder is missing
        std::string message;                   // empty: only the prefix below is checked
        std::string prefix;
        std::string bytes = {};                // when given: the whole file instead
    };
    // In these texts the platform description comes first, then a space and the number.
    const std::string mismatch = platformDescription(err::kTypeMismatch) + " 13";
    const std::string notSet = platformDescription(err::kObjectNotSet) + " 91";
    const std::vector<Case> cases{
        {"ja", userPart("ja", "anna"), mismatch, ""},
        {"empty SaveUsername", userPart("", "anna"), mismatch, ""},
        {"no SaveUsername", "<Username>anna</Username>", notSet, ""},
        {"remembered without Username", "<SaveUsername>1</SaveUsername>", notSet, ""},
        {"damaged", "<Username>anna</Username", "", "Inställningsfilen är skadad.\r\nAnledning: "},
        // Read, it would start the program and fail at the login, where it is saved.
        {"two byte-order marks before an unknown encoding", "", "", "Inställningsfilen är skadad.\r\nAnledning: ",
         "\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"bogus\"?><Settings>" + userPart("0", "") +
             serverPart() + "</Settings>"},
        {"no program folder", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp app;
        // bytes stands for the whole file, so the folder is made here instead of through
        // writeSettings, which would add its own declaration and root. Without settings,
        // programFolder points to a path in the temp folder that is never created.
        if (!c.bytes.empty()) {
            files::createFolder(app.ctx.systemFolder());
            test::writeFile(app.ctx.settingsPath(), c.bytes);
        } else if (c.settings) {
            writeSettings(app.ctx, *c.settings);
        }
        else
            app.ctx.programFolder = app.dir.file("missing");

        // An empty optional is the result for every failure case.
        EXPECT_FALSE(CheckSettingsFile(app.ctx));

        ASSERT_EQ(app.boxes.shown.size(), 1u);
        const test::ShownMessage& box = app.boxes.shown[0];
        if (!c.message.empty())
            EXPECT_EQ(box.text, c.message);
        else if (!c.prefix.empty())
            EXPECT_EQ(box.text.rfind(c.prefix, 0), 0u) << box.text;
        else
            EXPECT_NE(box.text.find(" 76"), std::string::npos) << box.text;
        EXPECT_EQ(box.title, "Vistrel");
        EXPECT_EQ(box.icon, Icon::Critical);
        EXPECT_EQ(app.end.count, 1);
    }
}

// Each call reads the file the previous call wrote. Remembering stores the given name with 1, and
// not remembering stores 0 with an empty name. The server values and DataPath are read or kept as
// they stand.
TEST(UpdateSettings, ReadsTheServerValuesAndWritesTheRememberChoice) {
    test::TestApp app;
    writeSettings(app.ctx, userPart("0", "") + serverPart("https://s.example.org"));

    UpdateSettings(app.ctx, "anna", true);

    EXPECT_EQ(app.ctx.login.gServer, "https://s.example.org");
    EXPECT_EQ(app.ctx.login.gLoginUrl, "/in");
    EXPECT_EQ(app.ctx.login.gInitXmlUrl, "/init");
    EXPECT_EQ(element(app.ctx, "SaveUsername"), "1");
    EXPECT_EQ(element(app.ctx, "Username"), "anna");
    EXPECT_EQ(element(app.ctx, "DataPath"), "/d/");

    // Not remembering empties the name in the file.
    UpdateSettings(app.ctx, "anna", false);
    EXPECT_EQ(element(app.ctx, "SaveUsername"), "0");
    EXPECT_EQ(element(app.ctx, "Username"), "");

    // Remembering an empty box stores the empty name.
    UpdateSettings(app.ctx, "", true);
    EXPECT_EQ(element(app.ctx, "SaveUsername"), "1");
    EXPECT_EQ(element(app.ctx, "Username"), "");
}

// An empty or missing Server leads to kFallbackServer. The login and init URLs then take fixed
// paths even though the file gives /x and /y.
TEST(UpdateSettings, UsesTheFallbackServerWhenTheFileNamesNone) {
    struct Case {
        std::string name;
        std::string serverPart;
    };
    for (const Case& c : std::vector<Case>{
             {"empty Server", "<Server></Server><LoginUrl>/x</LoginUrl><InitXmlUrl>/y</InitXmlUrl>"},
             {"no Server", "<LoginUrl>/x</LoginUrl><InitXmlUrl>/y</InitXmlUrl>"},
         }) {
        SCOPED_TRACE(c.name);
        test::TestApp app;
        writeSettings(app.ctx, userPart("0", "") + c.serverPart);

        UpdateSettings(app.ctx, "anna", false);

        EXPECT_EQ(app.ctx.login.gServer, kFallbackServer);
        EXPECT_EQ(app.ctx.login.gLoginUrl, "/Public/Vistrel/Login.aspx");
        EXPECT_EQ(app.ctx.login.gInitXmlUrl, "/Public/Vistrel/InitXML.aspx");
    }
}

// The second file has none of the three server elements. ctx.login keeps what the first call set,
// unlike the cases above, where LoginUrl and InitXmlUrl stand without a Server.
TEST(UpdateSettings, AFileThatLostItsServerKeepsTheValuesOfTheLastAttempt) {
    test::TestApp app;
    writeSettings(app.ctx, userPart("0", "") + serverPart("https://first.example.org"));
    UpdateSettings(app.ctx, "anna", false);
    writeSettings(app.ctx, userPart("0", ""));

    UpdateSettings(app.ctx, "anna", false);

    EXPECT_EQ(app.ctx.login.gServer, "https://first.example.org");
    EXPECT_EQ(app.ctx.login.gLoginUrl, "/in");
}

// Each case raises its number, read through test::errorOf, and the file bytes stay as they were. A
// truncated file raises errSettingsFile. A Server without LoginUrl, or a missing SaveUsername or
// Username, raises err::kObjectNotSet.
TEST(UpdateSettings, FailsWithoutWritingOnADamagedOrIncompleteFile) {
    struct Case {
        std::string name;
        std::string inner;
        int number;
    };
    const std::vector<Case> cases{
        {"damaged", userPart("0", "") + "<Server>", errSettingsFile},
        {"Server without LoginUrl", userPart("0", "") + "<Server>https://s.example.org</Server>",
         err::kObjectNotSet},
        {"no SaveUsername", "<Username/>" + serverPart(), err::kObjectNotSet},
        {"no Username", "<SaveUsername>0</SaveUsername>" + serverPart(), err::kObjectNotSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp app;
        writeSettings(app.ctx, c.inner);
        const std::string before = test::readFile(app.ctx.settingsPath());

        EXPECT_EQ(test::errorOf([&] { UpdateSettings(app.ctx, "anna", true); }), c.number);

        EXPECT_EQ(test::readFile(app.ctx.settingsPath()), before);
    }
}

// The error for a damaged file carries the same description prefix that CheckSettingsFile shows at
// start.
TEST(UpdateSettings, DamagedFileRaisesTheStartUpDescription) {
    test::TestApp app;
    writeSettings(app.ctx, "<Username>");
    try {
        UpdateSettings(app.ctx, "anna", false);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description().rfind("Inställningsfilen är skadad.\r\nAnledning: ", 0), 0u);
    }
}
