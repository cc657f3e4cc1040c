#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <pugixml.hpp>

#include "fendra_standin.h"
#include "platform/error.h"
#include "platform/http.h"

namespace {

struct Answer {
    long httpStatus = 0;
    // Empty when there is no Signature node; an empty string when the node is there but has no
    // text.
    std::optional<std::string> signature;
    std::vector<std::pair<std::string, std::string>> messages;  // status, description
};

Answer read(const vistrel::HttpResponse& r) {
    pugi::xml_document doc;
    // EXPECT rather than ASSERT: a body that is not XML fails the test but still yields an Answer
    // with the status and no messages.
    EXPECT_TRUE(doc.load_buffer(r.body.data(), r.body.size())) << r.body;
    Answer a;
    a.httpStatus = r.status;
    if (pugi::xml_node s = doc.select_node("//Signature").node())
        a.signature = s.text().get();
    for (const auto& m : doc.select_nodes("//Message"))
        a.messages.emplace_back(m.node().child("Status").text().get(),
                                m.node().child("Description").text().get());
    return a;
}

std::string request(const std::string& user, const std::string& password) {
    // Values are pasted in unescaped, so a caller can put raw Latin-1 bytes on the wire.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><User><Username>" + user +
           "</Username><Password>" + password + "</Password><Version>1.0.2</Version></User>";
}

const char* kLogin = "/Public/Vistrel/Login.aspx";

}  // namespace

TEST(UsersFile, ReadsUsersWithTheirAnswers) {
    // The password keeps its inner '=' while outer spaces and the '\r' are trimmed; a message
    // splits at its first '|' only; a message without '|' has no description; bo has no signature.
    auto users = fendra::parseUsers(
        "# comment\n\n[anna]\npassword = a = b \nsignature =  Anna A \r\n"
        "message = 1 | Snart | ut\nmessage = 0\n[bo]\npassword=x\nanswer = <x/>\n");

    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "anna");
    EXPECT_EQ(users[0].password, "a = b");
    EXPECT_EQ(users[0].signature, "Anna A");
    ASSERT_EQ(users[0].messages.size(), 2u);
    EXPECT_EQ(users[0].messages[0].status, "1");
    EXPECT_EQ(users[0].messages[0].description, "Snart | ut");
    EXPECT_EQ(users[0].messages[1].status, "0");
    EXPECT_FALSE(users[0].messages[1].description);
    EXPECT_FALSE(users[1].signature);
    EXPECT_EQ(users[1].answer, "<x/>");
}

TEST(UsersFile, NamesTheLineOfAFault) {
    // A key before any section, an unknown key, a line without '=' and an empty section name must
    // each throw.
    for (const char* text : {"password = x\n", "[a]\nwhat = x\n", "[a]\n\nno equals sign\n", "[]\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fendra::parseUsers(text), std::runtime_error);
    }
    try {
        fendra::parseUsers("[a]\n\nbogus = 1\n");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

TEST(StandIn, RefusesUnknownUsersWrongPasswordsAndBadRequestsWithASignature) {
    fendra::StandIn standIn(fendra::parseUsers("[anna]\npassword = rätt\nsignature = Anna\nmessage = 0\n"));
    standIn.start();
    vistrel::CurlHttpClient http(10);
    const std::string url = standIn.baseUrl() + kLogin;

    Answer ok = read(http.post(url, request("anna", "r\xe4tt")));  // ISO-8859-1 on the wire
    EXPECT_EQ(ok.signature, "Anna");
    EXPECT_EQ(ok.messages, (std::vector<std::pair<std::string, std::string>>{{"0", ""}}));

    // A wrong password and an unknown user get the same refusal: HTTP 200, an empty signature and
    // one message with status 2.
    for (const std::string& body : {request("anna", "fel"), request("okänd", "rätt")}) {
        Answer refused = read(http.post(url, body));
        EXPECT_EQ(refused.httpStatus, 200);
        EXPECT_EQ(refused.signature, "");
        ASSERT_EQ(refused.messages.size(), 1u);
        EXPECT_EQ(refused.messages[0].first, "2");
    }

    // A non-XML body gets 400 but still an XML answer with status 2.
    Answer bad = read(http.post(url, "inte xml"));
    EXPECT_EQ(bad.httpStatus, 400);
    EXPECT_EQ(bad.signature, "");
    EXPECT_EQ(bad.messages.at(0).first, "2");
    // All four requests count, the bad one included.
    EXPECT_EQ(standIn.loginRequests(), 4);
}

TEST(StandIn, AnswersTheArticleNumberCheckWithADocument) {
    fendra::StandIn standIn;
    standIn.start();
    vistrel::CurlHttpClient http(10);

    // One Product element each gives a Products count of 2.
    vistrel::HttpResponse r =
        http.post(standIn.baseUrl() + "/vistrel/vnr.asp", "<VnrCheck><Product/><Product/></VnrCheck>");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(r.body.data(), r.body.size()));
    EXPECT_STREQ(doc.select_node("//Products").node().text().get(), "2");
}

TEST(StandIn, NeverLogsAPassword) {
    fendra::StandIn standIn(fendra::parseUsers("[anna]\npassword = Hemlis42\nsignature = A\n"));
    std::vector<std::string> lines;
    std::mutex m;
    standIn.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(line);
    };
    standIn.start();
    vistrel::CurlHttpClient http(10);
    http.post(standIn.baseUrl() + kLogin, request("anna", "Hemlis42"));
    http.post(standIn.baseUrl() + kLogin, request("anna", "Hemlis43"));
    standIn.stop();

    // One line per login, accepted or refused, and no line holds any part of either password.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Hemlis"), std::string::npos) << line;
}

TEST(StandIn, StopsAndStartsAgainOnTheSamePort) {
    fendra::StandIn standIn;
    // With no argument, start() returns the port it got.
    const int port = standIn.start();
    standIn.stop();
    vistrel::CurlHttpClient http(10);
    try {
        // While stopped, the refused connection comes out of CurlHttpClient as an AppError with
        // kServerUnreachable.
        http.post("http://127.0.0.1:" + std::to_string(port) + kLogin, request("a", "b"));
        FAIL() << "answered while stopped";
    } catch (const vistrel::AppError& e) {
        EXPECT_EQ(e.number(), vistrel::err::kServerUnreachable);
    }
    // start(port) binds the same port again and returns it.
    EXPECT_EQ(standIn.start(port), port);
    EXPECT_EQ(read(http.post(standIn.baseUrl() + kLogin, request("a", "b"))).messages.at(0).first, "2");
}

// The program as the run script starts it, with the shipped demo user.
TEST(StandInProgram, ListensOnAnAnnouncedPortAndLetsTheDemoUserIn) {
    int out[2];
    // The child's stdout goes into the pipe; with --port 0 its first line announces the port that
    // was chosen.
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(FENDRA_STANDIN_EXE, FENDRA_STANDIN_EXE, "--port", "0", "--users", DEMO_USERS_FILE,
              static_cast<char*>(nullptr));
        // Reached only if exec fails; _exit skips the child's copy of the test program's exit
        // handlers.
        _exit(127);
    }
    close(out[1]);
    FILE* stdoutOf = fdopen(out[0], "r");
    char line[128] = {0};
    ASSERT_NE(fgets(line, sizeof line, stdoutOf), nullptr);
    int port = 0;
    ASSERT_EQ(sscanf(line, "listening on %d", &port), 1) << line;

    vistrel::CurlHttpClient http(10);
    Answer a = read(http.post("http://127.0.0.1:" + std::to_string(port) + kLogin, request("demo", "demo")));
    EXPECT_EQ(a.signature, "Demo Demosson");
    ASSERT_FALSE(a.messages.empty());
    EXPECT_EQ(a.messages[0].first, "0");

    // SIGTERM must end the program with exit status 0.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fclose(stdoutOf);
}

TEST(StandInProgram, RefusesAnIncompleteCommandLine) {
    // A missing --users, a non-numeric port and a prescribing path not starting with '/' must each
    // be refused.
    for (std::vector<const char*> args : {std::vector<const char*>{"--port", "0"},
                                          std::vector<const char*>{"--users", DEMO_USERS_FILE, "--port", "x"},
                                          std::vector<const char*>{"--users", DEMO_USERS_FILE, "--port", "0",
                                                                   "--prescribing-path", "InitXML.aspx"}}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<const char*> argv{FENDRA_STANDIN_EXE};
            argv.insert(argv.end(), args.begin(), args.end());
            argv.push_back(nullptr);
            // Only the child's stderr is silenced, to keep its usage message out of the test
            // output.
            freopen("/dev/null", "w", stderr);
            execv(FENDRA_STANDIN_EXE, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Each bad command line must exit with status 2, so a failed exec, which exits 127, does
        // not pass.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
}
