/*
 * Tests LoginUser from the settings file to what the user sees. The fixture starts a local login
 * server over real HTTP and gives it a users file. It writes a settings file that points at that
 * server and logs each main-window opening and message box into `events`. Each test then checks
 * that sequence, the LoginResult, how often the program was ended and what landed in ctx.login.
 * The LoginRequest tests swap the server for TestApp's scripted HTTP client, which lets them check
 * the exact posted body, the handling of any HTTP status and a thrown transport error.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/login.h"
#include "core/settings.h"
#include "fendra_standin.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "test_app.h"

using namespace vistrel;

namespace {

// The whole text of the critical box for a server that cannot be reached; events are compared
// against it as complete strings.
const std::string kConnectionMessage =
    "Kunde inte ansluta till Vistrels loginserver. Kontrollera din internetförbindelse.";

// Builds the text of a fatal-error box the way the program is expected to show it: a fixed prefix,
// the number, one space, then the description. For example, fatal(5, "x") ends in "5 x".
std::string fatal(std::int32_t number, const std::string& description) {
    return "Kontakta support och ange följande fel: " + std::to_string(number) + " " + description;
}

// Gets the XML library's own reason for refusing `text`, so that expected messages follow the
// parser's wording instead of a copied string. The EXPECT_FALSE makes sure the text really fails
// to load.
std::string parseReasonOf(const std::string& text) {
    xml::Document doc;
    EXPECT_FALSE(doc.loadBytes(text));
    return doc.parseReason();
}

// Writes a complete ISO-8859-1 settings file, creating the system folder first if needed.
// LoginUser posts to Server + LoginUrl, as the request test below shows, so `server` must be the
// base URL with no path.
void writeSettings(const AppContext& ctx, const std::string& server, const std::string& saveUsername = "0",
                   const std::string& username = "") {
    if (!files::folderExists(ctx.systemFolder()))
        files::createFolder(ctx.systemFolder());
    test::writeFile(ctx.settingsPath(),
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings><Username>" + username +
                        "</Username><SaveUsername>" + saveUsername +
                        "</SaveUsername><DataPath>/patients/</DataPath><Server>" + server +
                        "</Server><LoginUrl>/Public/Vistrel/Login.aspx</LoginUrl>"
                        "<InitXmlUrl>/Public/Vistrel/InitXML.aspx</InitXmlUrl></Settings>");
}

// Reads the settings file back and returns the text of the first element with this name at any
// depth. Tests use it to see what an attempt rewrote.
std::string element(const AppContext& ctx, const std::string& name) {
    xml::Document doc;
    EXPECT_TRUE(doc.loadFile(ctx.settingsPath()));
    return doc.selectSingle("//" + name).text();
}

// The program against the in-process stand-in over real HTTP. Everything
// the user would see goes into `events` in order: "main" when the main
// window opens, "box[C]:<text>" for a critical box, "box[-]:<text>" for one
// without an icon.
class LoginAgainstStandIn : public ::testing::Test {
protected:
    // The server is started before the settings are written because baseUrl() depends on the
    // running server. Any icon other than Critical or None is logged as "?", so it can never match
    // an expected event.
    void SetUp() override {
        standIn.start();
        writeSettings(ctx, standIn.baseUrl());
        app.boxes.onShow = [this](const test::ShownMessage& m) {
            EXPECT_EQ(m.title, "Vistrel");
            events.push_back(std::string("box[") + (m.icon == Icon::Critical ? "C" : m.icon == Icon::None ? "-" : "?") +
                             "]:" + m.text);
        };
    }

    // Replaces the accounts the server knows with those in `file`: a [name] section holding a
    // password plus signature and message lines, or an answer line, as the cases below use.
    void users(const std::string& file) { standIn.setUsers(fendra::parseUsers(file)); }

    // The lambda is how LoginUser opens the main window. The mainOpen guard records "main" at most
    // once until a test resets it, which is why the "two 0" case expects a single "main".
    LoginResult attempt(const std::string& user, const std::string& password, bool remember = false) {
        return LoginUser(ctx, LoginFields{user, password, remember}, [this] {
            // As the real main window: opening it again does nothing.
            if (!mainOpen) {
                mainOpen = true;
                events.push_back("main");
            }
        });
    }

    test::TestApp app;
    CurlHttpClient curl{20};
    // ctx refers to app and curl, so both must be declared above it: members are built in
    // declaration order.
    AppContext ctx{app.dir.path(), app.clock, app.boxes, app.end, curl, {}};
    fendra::StandIn standIn;
    std::vector<std::string> events;
    bool mainOpen = false;
};

}  // namespace

// Each case gives the user's lines after the password and the events they must produce. For
// example, "1 and 3 then 0" opens the main window and then shows one icon-less box with the two
// texts, each followed by CRLF. "2 then 0" shows only the refusal, and "0 then 2" opens the window
// before the refusal.
TEST_F(LoginAgainstStandIn, EvaluatesTheStatusTable) {
    struct Case {
        std::string name;
        std::string answerLines;  // the user's lines in the stand-in's file, after the password
        std::vector<std::string> events;
        bool ended = false;
        // The expected gSignature after the attempt; an empty one means the login state was never
        // set.
        std::string signature = "Anna Andersson";  // in the login state afterwards
    };
    const std::string sig = "signature = Anna Andersson\n";
    // The fatal box that the cases with a missing Signature, Status or Description expect.
    const std::string notSet = "box[C]:" + fatal(err::kObjectNotSet, platformDescription(err::kObjectNotSet));
    const std::string notXml = "Detta är inget XML-dokument";
    const std::vector<Case> cases{
        {"single 0", sig + "message = 0 | Välkommen", {"main"}},
        {"single 1", sig + "message = 1 | Lösenordet går snart ut", {"main"}},
        {"1 and 3 then 0",
         sig + "message = 1 | Lösenordet går ut om 3 dagar.\nmessage = 3 | Ny version finns.\nmessage = 0",
         {"main", "box[-]:Lösenordet går ut om 3 dagar.\r\nNy version finns.\r\n"}},
        {"two 0", sig + "message = 0\nmessage = 0", {"main", "box[-]:"}},
        {"0 then 2", sig + "message = 0\nmessage = 2 | Kontot är spärrat.",
         {"main", "box[C]:Kontot är spärrat."}},
        {"2 then 0", sig + "message = 2 | Kontot är spärrat.\nmessage = 0", {"box[C]:Kontot är spärrat."}},
        {"single 4", sig + "message = 4 | Licensen har gått ut.", {"box[C]:Licensen har gått ut."}},
        {"single 6", sig + "message = 6 | Fel version.", {"box[C]:Fel version."}},
        {"single unknown status", sig + "message = 00 | x", {"main"}},
        {"unknown statuses still count", sig + "message = 5 | x\nmessage = 7 | y", {"box[-]:", "main"}},
        {"no Message", sig, {}},
        {"no Signature", "message = 0", {notSet}, true, ""},
        {"not XML", "answer = " + notXml,
         {"box[C]:" + fatal(errServiceResponse, "Svaret från Fendra kunde inte behandlas.\r\nAnledning: " +
                                        parseReasonOf(notXml))},
         true, ""},
        {"Message without Status",
         "answer = <A><Signature>S</Signature><Message><Description>d</Description></Message></A>",
         {notSet}, true, "S"},
        {"status 1 without Description", sig + "message = 1", {notSet}, true},
        {"status 2 without Description", sig + "message = 2", {notSet}, true},
        {"an error after a 0 still ends", sig + "message = 0\nmessage = 3", {"main", notSet}, true},
    };
    // Every case shares one fixture, so events, the window guard, the end count and the login
    // state are reset. Without the ctx.login reset, the "no Signature" case would see the previous
    // case's signature.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        mainOpen = false;
        app.end.count = 0;
        ctx.login = {};
        users("[anna]\npassword = hemligt\n" + c.answerLines);

        LoginResult result = attempt("anna", "hemligt");

        // A case that ends the program must also end it exactly once and return Ended; every other
        // case returns Answered.
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(app.end.count, c.ended ? 1 : 0);
        EXPECT_EQ(result, c.ended ? LoginResult::Ended : LoginResult::Answered);
        // The state is set once the answer has a Signature, before the
        // statuses are read: refusals leave it too.
        EXPECT_EQ(ctx.login.gSignature, c.signature);
        // Username, password and data path are set together with the signature: all or none. The
        // data path comes from the settings file.
        EXPECT_EQ(ctx.login.gUsername, c.signature.empty() ? "" : "anna");
        EXPECT_EQ(ctx.login.gPassword, c.signature.empty() ? "" : "hemligt");
        EXPECT_EQ(ctx.login.gDataPath, c.signature.empty() ? "" : "/patients/");
    }
}

// A refusal is Answered and ends nothing, so the same fixture can try again and the second attempt
// opens the main window.
TEST_F(LoginAgainstStandIn, AWrongPasswordIsRefusedAndTheWindowStaysForAnotherTry) {
    users("[anna]\npassword = hemligt\nsignature = Anna\nmessage = 0");

    EXPECT_EQ(attempt("anna", "fel"), LoginResult::Answered);
    EXPECT_EQ(attempt("anna", "hemligt"), LoginResult::Answered);

    EXPECT_EQ(events, (std::vector<std::string>{"box[C]:Felaktigt användarnamn eller lösenord.", "main"}));
    EXPECT_EQ(app.end.count, 0);
}

// The name and password hold markup characters and a euro sign, which has no byte in ISO-8859-1.
// The server only accepts them if it receives exactly these texts, so a successful login shows
// they survived escaping over real HTTP.
TEST_F(LoginAgainstStandIn, MarkupAndCharactersBeyondTheCodePageReachTheServiceIntact) {
    users("[Örjan <ö>]\npassword = a<b&\"c'€ å\nsignature = Örjan Öst\nmessage = 0");

    attempt("Örjan <ö>", "a<b&\"c'€ å");

    EXPECT_EQ(events, std::vector<std::string>{"main"});
    EXPECT_EQ(ctx.login.gSignature, "Örjan Öst");
}

// With remember on and one field empty, the attempt is Incomplete and shows an icon-less prompt.
// No request reaches the server, yet the settings file is still rewritten with SaveUsername 1 and
// the typed user name, even an empty one.
TEST_F(LoginAgainstStandIn, AnEmptyFieldPostsNothingButTheFileIsStillRewritten) {
    users("[anna]\npassword = hemligt\nsignature = Anna\nmessage = 0");
    struct Case {
        std::string user, password;
    };
    for (const Case& c : std::vector<Case>{{"anna", ""}, {"", "hemligt"}, {"", ""}}) {
        SCOPED_TRACE(c.user + "/" + c.password);
        events.clear();
        // Each case rewrites the settings with SaveUsername 0 and another user name, so the checks
        // below can only pass if the attempt wrote the file again.
        writeSettings(ctx, standIn.baseUrl(), "0", "someone");

        EXPECT_EQ(attempt(c.user, c.password, true), LoginResult::Incomplete);

        EXPECT_EQ(events, std::vector<std::string>{"box[-]:Fyll i Användarnamn samt Lösenord."});
        EXPECT_EQ(app.boxes.shown.back().icon, Icon::None);
        EXPECT_EQ(standIn.loginRequests(), 0);
        EXPECT_EQ(element(ctx, "SaveUsername"), "1");
        EXPECT_EQ(element(ctx, "Username"), c.user);
        EXPECT_EQ(app.end.count, 0);
    }
}

TEST_F(LoginAgainstStandIn, AnUnreachableServerLeavesTheWindowOpenAndTheNextAttemptWorks) {
    users("[anna]\npassword = hemligt\nsignature = Anna\nmessage = 0");
    // The port is kept so the server can come back where the settings file already points.
    const int port = standIn.port();
    standIn.stop();

    // An unreachable server returns Unreachable, shows the connection box, leaves the program
    // running and sets no login state.
    EXPECT_EQ(attempt("anna", "hemligt"), LoginResult::Unreachable);
    EXPECT_EQ(events, std::vector<std::string>{"box[C]:" + kConnectionMessage});
    EXPECT_EQ(app.end.count, 0);
    EXPECT_EQ(ctx.login.gSignature, "");

    standIn.start(port);
    EXPECT_EQ(attempt("anna", "hemligt"), LoginResult::Answered);
    EXPECT_EQ(events, (std::vector<std::string>{"box[C]:" + kConnectionMessage, "main"}));
    EXPECT_EQ(ctx.login.gSignature, "Anna");
}

// The settings file is not well-formed XML, so the attempt ends the program without posting
// anything.
TEST_F(LoginAgainstStandIn, ADamagedSettingsFileEndsTheProgramBeforeAnythingIsPosted) {
    test::writeFile(ctx.settingsPath(), "<Settings><Server>");

    EXPECT_EQ(attempt("anna", "hemligt"), LoginResult::Ended);

    ASSERT_EQ(events.size(), 1u);
    // rfind(prefix, 0) == 0 is a starts-with test; the reason that follows comes from the parser
    // and is not compared.
    EXPECT_EQ(events[0].rfind("box[C]:" + fatal(errSettingsFile, "Inställningsfilen är skadad.\r\nAnledning: "), 0), 0u)
        << events[0];
    EXPECT_EQ(standIn.loginRequests(), 0);
    EXPECT_EQ(app.end.count, 1);
}

// The body must be ISO-8859-1 XML. '<' and '&' become entities, å becomes the single byte E5, and
// the euro sign, which has no byte in that code page, becomes the character reference 8364.
TEST(LoginRequest, IsTheUserDocumentInTheDeclaredCodePage) {
    test::TestApp app;
    writeSettings(app.ctx, "https://s.example.org");
    std::string body;
    // Each entry in replies answers one post; this one keeps the posted body for the check below.
    app.http.replies.push_back([&](const std::string&, const std::string& b) {
        body = b;
        return HttpResponse{200, "<R><Signature>S</Signature></R>"};
    });

    LoginUser(app.ctx, {"anna", "p<&å€", false}, [] {});

    ASSERT_EQ(app.http.posts.size(), 1u);
    EXPECT_EQ(app.http.posts[0].url, "https://s.example.org/Public/Vistrel/Login.aspx");
    EXPECT_EQ(body,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><User><Username>anna</Username>"
              "<Password>p&lt;&amp;\xe5&#8364;</Password><Version>1.0.2</Version></User>");
}

// BuildLoginXML must keep leading, trailing and inner blanks and all five markup characters
// through serialising and reparsing. Its children must come in the order Username, Password,
// Version.
TEST(LoginRequest, BuildLoginXMLKeepsTheTypedTextsUnchanged) {
    xml::Document doc = BuildLoginXML(" a b ", "<&>\"'");
    xml::Document back;
    ASSERT_TRUE(back.loadXml(doc.xml()));
    std::vector<std::string> names;
    for (const xml::Node& n : back.root().children())
        names.push_back(n.name());
    EXPECT_EQ(back.root().name(), "User");
    EXPECT_EQ(names, (std::vector<std::string>{"Username", "Password", "Version"}));
    EXPECT_EQ(back.selectSingle("/User/Username").text(), " a b ");
    EXPECT_EQ(back.selectSingle("/User/Password").text(), "<&>\"'");
    EXPECT_EQ(back.selectSingle("/User/Version").text(), "1.0.2");
}

// A 500 status is not treated as a failure: the body is still evaluated, and its status 0 opens
// the main window with no box.
TEST(LoginRequest, TheAnswerIsReadWhateverTheHttpStatus) {
    test::TestApp app;
    writeSettings(app.ctx, "https://s.example.org");
    app.http.replies.push_back([](const std::string&, const std::string&) {
        return HttpResponse{500, "<R><Signature>S</Signature><Message><Status>0</Status></Message></R>"};
    });
    bool opened = false;

    EXPECT_EQ(LoginUser(app.ctx, {"anna", "x", false}, [&] { opened = true; }), LoginResult::Answered);

    EXPECT_TRUE(opened);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// A transport error other than an unreachable server is shown as a fatal box with the error's own
// number and description, and it ends the program once.
TEST(LoginRequest, OtherTransportFailuresAreReportedAndEndTheProgram) {
    test::TestApp app;
    writeSettings(app.ctx, "https://s.example.org");
    app.http.replies.push_back([](const std::string&, const std::string&) -> HttpResponse {
        throw AppError(-2146697208, "HTTP-förfrågan misslyckades: certifikatet kunde inte verifieras");
    });

    EXPECT_EQ(LoginUser(app.ctx, {"anna", "x", false}, [] {}), LoginResult::Ended);

    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text,
              fatal(-2146697208, "HTTP-förfrågan misslyckades: certifikatet kunde inte verifieras"));
    EXPECT_EQ(app.end.count, 1);
}
