// The browser program under the real engine, driven through ProcessBrowser,
// against the stand-in service and small pages of the tests' own.

#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "fendra_standin.h"
#include "import/read_folder.h"
#include "core/patient_file.h"
#include "platform/browser_process.h"
#include "platform/files.h"
#include "records/prescribing.h"
#include "test_app.h"

namespace vistrel::test {
namespace {

using namespace std::chrono_literals;

// Signal 0 delivers nothing: kill only reports whether a process with this pid can still be
// signalled, so the helper sends no signal to the browser.
bool alive(int pid) {
    return ::kill(pid, 0) == 0;
}

// Waits up to `limit` for `done`, looking every 50 ms.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 20s) {
    // The deadline is fixed once, and done is checked before the clock, so done is always tried at
    // least once and a done() that turns true at the last look still counts.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A port on which nothing listens.
int closedPort() {
    // Binding to port 0 on loopback lets the kernel pick a free port, getsockname reads back which
    // one, and closing without listen leaves nothing there, so a connection to it is refused
    // unless some other process takes the port in between.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Pages of the tests' own on the loopback interface; records what is posted.
class TestPages {
public:
    // Registers every route, binds a free loopback port, serves on its own thread and waits for
    // the server to run, so a page can be loaded as soon as the object exists.
    TestPages() {
        // body and status are captured by value, so each route keeps its own copy after the
        // constructor's locals are gone.
        const auto html = [this](const char* path, std::string body, int status = 200) {
            server_.Get(path, [body, status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "text/html; charset=utf-8");
            });
        };
        html("/noform", page("<p>Inget formulär här.</p>"));
        // A form that posts, but has no txtXml field.
        html("/nofield", page("<form method='post' action='/post'><input name='annat'></form>"));
        // The same form as /echo, served with status 500.
        html("/error", page(kEchoForm), 500);
        // The page's own script sees the value exactly as it is set.
        html("/echo", page(std::string(kEchoForm) +
                           "<script>var f = document.forms[0].elements.namedItem('txtXml');"
                           "Object.defineProperty(f, 'value', {set: function (v) {"
                           "  console.error('value', v);"
                           "  fetch('/echoed', {method: 'POST', body: v}); }});</script>"));
        // A first form named "other" also holds txtUsername, so finding the form by a field name
        // alone would pick it; only the form named Login posts to /post.
        html("/login", page("<form name='other'><input name='txtUsername'></form>"
                            "<form name='Login' method='post' action='/post'><input name='txtUsername'>"
                            "<input type='password' name='txtPassword'><input name='txtPath'>"
                            "<input name='txtVersion'><input name='txtPatientPnr'></form>"));
        // Handlers run on the server's threads, so each append happens under mutex_.
        server_.Post("/echoed", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            echoed_.push_back(req.body);
        });
        // The urlencoded body is parsed into name/value pairs, and a small page answers, so a
        // submitted form finishes loading.
        server_.Post("/post", [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Params params;
            httplib::detail::parse_query_text(req.body, params);
            std::lock_guard<std::mutex> lock(mutex_);
            posted_.push_back(params);
            res.set_content(page("<p>Tack.</p>"), "text/html; charset=utf-8");
        });
        // Sends the start of a page and then nothing until released.
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // The first call, at offset 0, sends the opening of a page that stops inside an open
            // textarea; every later call blocks until release_ or 30 s and then returns false,
            // which ends the response, so the page never finishes while the test runs.
            res.set_chunked_content_provider("text/html", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    const std::string start = "<!DOCTYPE html><html><body><form><textarea name='txtXml'>";
                    return sink.write(start.data(), start.size());
                }
                std::unique_lock<std::mutex> lock(mutex_);
                // wait_for gives up mutex_ while it waits, so echoed(), posted() and the
                // destructor are not blocked by it.
                released_.wait_for(lock, 30s, [this] { return release_; });
                return false;
            });
        });
        // port_ is set before the listening thread starts, so url() is right from the first
        // request.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to the default 20 s; the result is not checked.
        eventually([this] { return server_.is_running(); });
    }
    // release_ is set and notified before stop and join, so a provider blocked on /endless returns
    // at once instead of holding the server up for as long as 30 s.
    ~TestPages() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    // With an empty path this is the server's base address, which the tests pass as the login
    // server.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy taken under the lock, so the test can read it while server threads keep
    // appending.
    std::vector<std::string> echoed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return echoed_;
    }
    std::vector<httplib::Params> posted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }

private:
    static constexpr const char* kEchoForm = "<form method='post' action='/post'><textarea name='txtXml'></textarea></form>";
    // Every page declares utf-8, so non-ASCII text in the bodies reaches the browser as written.
    static std::string page(const std::string& body) {
        return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Test</title></head><body>" + body +
               "</body></html>";
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::vector<std::string> echoed_;
    std::vector<httplib::Params> posted_;
};

// Members are built in declaration order, so logDir exists before browser is built from program(),
// which asks it for the log path; pages is declared last and so is destroyed first.
class RealBrowser : public ::testing::Test {
protected:
    RealBrowser() : browser(program()) {}

    // The start limit is 60 s; the answer limit defaults to 10 s and is cut to 1 s by the
    // hung-browser test.
    BrowserProgram program(int answerTimeoutMs = 10000) {
        BrowserProgram p;
        p.path = VISTREL_BROWSER_EXE;
        p.startTimeoutMs = 60000;
        p.answerTimeoutMs = answerTimeoutMs;
        p.logPath = logDir.file("browser.log");
        return p;
    }

    // Whatever a test left open goes, so no window outlives the tests.
    void endBrowsers() {
        // other is null unless a test created it; each started process that is still alive gets
        // SIGKILL both to the process group whose id is its pid and to the pid itself.
        for (ProcessBrowser* b : {&browser, other.get()})
            if (b)
                for (int pid : b->started())
                    if (alive(pid))
                        ::kill(-pid, SIGKILL), ::kill(pid, SIGKILL);
    }

    // The browser log is printed only when the test failed, and only after every browser has been
    // killed.
    void TearDown() override {
        endBrowsers();
        if (HasFailure())
            std::cerr << "browser log:\n" << readFile(logDir.file("browser.log")) << "\n";
    }

    // Waits for ready state 4 without the logic's limit.
    static void load(BrowserWindow& w, const std::string& url) {
        // ASSERT_TRUE ends only this helper; the calling test goes on after a failed load, with
        // the failure already recorded.
        w.navigate(url);
        ASSERT_TRUE(eventually([&] { return w.readyState() == 4; })) << url;
    }

    TempDir logDir;
    ProcessBrowser browser;
    std::unique_ptr<ProcessBrowser> other;
    TestPages pages;
};

// Everything that could break an encoding on the way into the page's script.
const std::string kNasty =
    "quotes \" ' ` backslashes \\ \\\\n </script><script>alert(1)</script> <!-- ]]> "
    "line\nbreaks\r\nhere\r and\ttab, %1 %2 $1 ${x} + & = ? # åäö € \xe2\x80\xa8 \xe2\x80\xa9 \xf0\x9f\x98\x80 end";

// Sets the field through the real engine and checks that the page's own setter received exactly
// the bytes of kNasty, by comparing the body it posted to /echoed.
TEST_F(RealBrowser, TheValueReachesThePagesScriptByteExact) {
    std::unique_ptr<BrowserWindow> w = browser.create();
    load(*w, pages.url("/echo"));

    w->setFormField(kFirstForm, "txtXml", kNasty);

    ASSERT_TRUE(eventually([&] { return !pages.echoed().empty(); }));
    EXPECT_EQ(pages.echoed().at(0), kNasty);
    w->close();
    // The page wrote the value to its console; the browser keeps it there.
    EXPECT_TRUE(eventually([&] { return !alive(browser.started().at(0)); }));
    // The log is read only after the process has ended, so it is complete; a word from kNasty must
    // not appear in it, although the page wrote the value to its console.
    EXPECT_EQ(readFile(logDir.file("browser.log")).find("backslashes"), std::string::npos);
}

struct HandOffRun : TestApp {
    // The password mixes quotes, angle brackets, an ampersand, a backslash and non-ASCII letters,
    // so any step that embeds it in markup or script without encoding shows up in the tests.
    HandOffRun(ProcessBrowser& browser, const std::string& server, const std::string& path) {
        ctx.login.gServer = server;
        ctx.login.gInitXmlUrl = path;
        ctx.login.gUsername = "demo";
        ctx.login.gPassword = "p\"w<'>&\\ lösen";
        ctx.login.gDataPath = ctx.defaultDataPath();
        // Both the incoming folder and the data folder are created up front, before Prescribing is
        // built over this context.
        files::createFolder(ctx.inFolder());
        files::createFolder(ctx.login.gDataPath);
        p = std::make_unique<records::Prescribing>(records::Prescribing{ctx, browser, pause});
    }
    SleepPause pause;
    std::unique_ptr<records::Prescribing> p;
};

TEST_F(RealBrowser, OrdineraPostsTheDocumentByteExactAndLeavesTheWindowOpen) {
    // onDocument runs on the service's thread, so documents is shared with the test under m.
    fendra::StandIn standIn(fendra::parseUsers("[demo]\npassword = x\nsignature = Doktor Demo\n"));
    std::mutex m;
    std::vector<std::string> documents;
    standIn.onDocument = [&](const std::string& d) {
        std::lock_guard<std::mutex> lock(m);
        documents.push_back(d);
    };
    standIn.start();
    HandOffRun run(browser, standIn.baseUrl(), "/Public/Vistrel/InitXML.aspx");
    xml::Document patient;
    ASSERT_TRUE(patient.loadXml("<Patient><PatientData><Pnr>19121212-1212</Pnr><GeneralInfo/></PatientData>"
                                "<MedicalList><Product><Checked>1</Checked><ExtendedMedicalInfo/></Product>"
                                "</MedicalList></Patient>"));
    // kNasty goes into both free-text fields of the patient, so it must pass through the whole
    // hand-off unchanged.
    patient.selectSingle("//GeneralInfo").setText(kNasty);
    patient.selectSingle("//ExtendedMedicalInfo").setText(kNasty);
    patient::SavePatientFile(patient, patient::PatientFilePath(run.ctx.login.gDataPath, "19121212-1212"));
    // The expected text is built from the file as saved and loaded back, so any change that saving
    // makes is part of the expectation and not counted against the browser.
    xml::Document expected = patient::LoadPatientFile(patient::PatientFilePath(run.ctx.login.gDataPath, "19121212-1212"));
    const std::string text = records::PrescriptionText(*records::CreatePrescriptionXML(run.ctx, &expected, ""));

    records::PrescribeForPatient(*run.p, "19121212-1212");

    // No message box means the hand-off reported no error.
    EXPECT_TRUE(run.boxes.shown.empty());
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(m);
        return !documents.empty();
    }));
    EXPECT_EQ(documents.at(0), text);
    ASSERT_EQ(browser.started().size(), 1u);
    // Half a second later the single process must still be running: the window handed over is left
    // open.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(alive(browser.started()[0])) << "the released window went away";
    const std::string log = readFile(logDir.file("browser.log"));
    EXPECT_EQ(log.find("lösen"), std::string::npos);
    // Neither the password itself nor its hex form may appear in the browser log.
    EXPECT_EQ(log.find(hexEncode(run.ctx.login.gPassword)), std::string::npos);
    endBrowsers();  // before the service, which would wait for its connection
}

TEST_F(RealBrowser, TheStandInsButtonWritesAMessageThatImports) {
    fendra::StandIn standIn(fendra::parseUsers("[demo]\npassword = x\nsignature = Doktor Demo\n"));
    std::atomic<int> documents{0};
    // A count is enough here; an atomic lets the service thread increment it while the test reads
    // it.
    standIn.onDocument = [&](const std::string&) { ++documents; };
    standIn.start();
    HandOffRun run(browser, standIn.baseUrl(), "/Public/Vistrel/InitXML.aspx");
    std::unique_ptr<BrowserWindow> w = browser.create();
    load(*w, records::PrescribingPageUrl(run.ctx.login));
    // A prescription with no patient document, only a pnr, placed in the page's first form as
    // text.
    w->setFormField(kFirstForm, "txtXml",
                    records::PrescriptionText(*records::CreatePrescriptionXML(run.ctx, nullptr, "191212121212")));

    w->submitForm(kFirstForm);
    // Once the service has the document, the browser is loading its answer,
    // whose first form is the button.
    ASSERT_TRUE(eventually([&] { return documents > 0; }));
    // Waiting for ready state 4 makes sure the answer page, and not the form just sent, is the one
    // whose first form is submitted next.
    ASSERT_TRUE(eventually([&] { return w->readyState() == 4; }));
    w->submitForm(kFirstForm);

    // The stand-in writes under another name first and renames it when whole.
    ASSERT_TRUE(eventually([&] {
        // Lists the incoming folder again on each look until a name ending in xml turns up.
        for (const files::FileEntry& f : files::listFiles(run.ctx.inFolder()))
            if (files::endsInXml(f.name))
                return true;
        return false;
    }));
    import::FailingMessages failing;
    // The import must succeed, and the first product in the patient file it writes must be
    // Alvedon.
    EXPECT_TRUE(import::ReadFolder(run.ctx, failing));
    xml::Document imported =
        patient::LoadPatientFile(patient::PatientFilePath(run.ctx.login.gDataPath, "191212121212"));
    EXPECT_EQ(patient::AllProducts(imported).at(0).selectSingle("ProductName").text(), "Alvedon");
    w->close();
}

// name labels the generated test; path is the page used as the init address.
struct BadPage {
    const char* name;
    const char* path;
};

// gtest prints the case by its name instead of dumping the struct's raw pointers.
void PrintTo(const BadPage& c, std::ostream* os) { *os << c.name; }

class RealBrowserBadPage : public RealBrowser, public ::testing::WithParamInterface<BadPage> {};

// For each bad page, opening the prescribing page must show exactly one box with the connection
// message, post nothing to /post, and end the one browser process it started.
TEST_P(RealBrowserBadPage, GivesTheConnectionMessageSubmitsNothingAndClosesTheWindow) {
    // The server is the test pages' base address, and the bad page's path becomes the init
    // address.
    HandOffRun run(browser, pages.url(""), GetParam().path);
    xml::Document presc = *records::CreatePrescriptionXML(run.ctx, nullptr, "1912");

    records::OpenPrescribingPage(*run.p, &presc);

    ASSERT_EQ(run.boxes.shown.size(), 1u);
    EXPECT_EQ(run.boxes.shown[0].text, records::kFendraConnectionMessage);
    EXPECT_TRUE(pages.posted().empty());
    ASSERT_EQ(browser.started().size(), 1u);
    EXPECT_TRUE(eventually([&] { return !alive(browser.started()[0]); }));
}

// The lambda uses each case's name as the test's suffix, e.g. .../NoField.
INSTANTIATE_TEST_SUITE_P(Cases, RealBrowserBadPage,
                         ::testing::Values(BadPage{"NoForm", "/noform"}, BadPage{"NoField", "/nofield"},
                                           BadPage{"ErrorStatus", "/error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealBrowser, AnUnreachableServerGivesTheConnectionMessage) {
    // Nothing listens on the port, so the connection is refused.
    HandOffRun run(browser, "http://127.0.0.1:" + std::to_string(closedPort()), "/Public/Vistrel/InitXML.aspx");

    records::OpenNewPrescription(*run.p, "1912");

    ASSERT_EQ(run.boxes.shown.size(), 1u);
    EXPECT_EQ(run.boxes.shown[0].text, records::kFendraConnectionMessage);
    EXPECT_TRUE(eventually([&] { return !alive(browser.started().at(0)); }));
}

TEST_F(RealBrowser, APageThatNeverFinishesEndsAtTheLimit) {
    HandOffRun run(browser, pages.url(""), "/endless");
    // The limit is cut to 1.5 s, so the wait gives up long before the /endless provider's own 30
    // s, which the TestPages destructor ends at teardown anyway.
    run.p->pageTimeoutMs = 1500;
    xml::Document presc = *records::CreatePrescriptionXML(run.ctx, nullptr, "1912");

    records::OpenPrescribingPage(*run.p, &presc);

    ASSERT_EQ(run.boxes.shown.size(), 1u);
    EXPECT_EQ(run.boxes.shown[0].text, records::kFendraConnectionMessage);
    EXPECT_TRUE(eventually([&] { return !alive(browser.started().at(0)); }));
}

// The login is posted to the pages' /post handler; each field is then read back from what arrived
// there.
TEST_F(RealBrowser, TheLoginFormIsFoundByItsName) {
    HandOffRun run(browser, pages.url(""), "/login");

    records::OpenWebLogin(*run.p, "1912");

    ASSERT_TRUE(eventually([&] { return !pages.posted().empty(); }));
    const httplib::Params form = pages.posted().at(0);
    // A missing field reads as "(none)", so a failed expectation shows that the field was absent
    // rather than empty.
    const auto value = [&](const char* name) {
        auto it = form.find(name);
        return it == form.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(value("txtUsername"), "demo");
    // The password must arrive exactly as set, special characters included.
    EXPECT_EQ(value("txtPassword"), run.ctx.login.gPassword);
    EXPECT_EQ(value("txtPath"), run.ctx.inFolder());
    EXPECT_EQ(value("txtVersion"), "1.0.2");
    EXPECT_EQ(value("txtPatientPnr"), "1912");
    EXPECT_TRUE(run.boxes.shown.empty());
}

TEST_F(RealBrowser, AReleasedWindowThatWasNeverShownEndsByItself) {
    {
        // The window goes out of scope after loading without ever being shown or closed; its
        // process must then end on its own.
        std::unique_ptr<BrowserWindow> w = browser.create();
        load(*w, pages.url("/noform"));
    }
    EXPECT_TRUE(eventually([&] { return !alive(browser.started().at(0)); }));
}

TEST_F(RealBrowser, ADeadOrHungBrowserBecomesAnErrorNeverAHang) {
    // A second browser with a 1 s answer limit, so a silent process becomes an error quickly.
    other = std::make_unique<ProcessBrowser>(program(1000));
    std::unique_ptr<BrowserWindow> dead = other->create();
    std::unique_ptr<BrowserWindow> hung = other->create();
    // Each create started one process; the test takes started() in creation order.
    const int deadPid = other->started().at(0), hungPid = other->started().at(1);

    ::kill(deadPid, SIGKILL);
    ::kill(hungPid, SIGSTOP);

    EXPECT_EQ(errorOf([&] { dead->navigate(pages.url("/noform")); }), err::kBrowserGone);
    EXPECT_EQ(errorOf([&] { hung->navigate(pages.url("/noform")); }), err::kBrowserGone);
    EXPECT_EQ(errorOf([&] { hung->readyState(); }), err::kBrowserGone);
    // Closing the hung window must still get rid of its stopped process, and the dead one must not
    // linger either; TearDown kills whatever is left.
    hung->close();
    EXPECT_TRUE(eventually([&] { return !alive(hungPid) && !alive(deadPid); }));
}

TEST_F(RealBrowser, AProgramThatIsNotThereOrDoesNotAnswerCannotStart) {
    // One path that cannot be executed, and one program that exits at once without ever answering.
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"/nonexistent/vistrel-browser", "No such file or directory"},
                 {"/bin/true", "programmet har avslutats"}};
    for (const auto& c : cases) {
        BrowserProgram p = program();
        p.path = c.path;
        ProcessBrowser b(p);
        EXPECT_EQ(errorOf([&] { b.create(); }), err::kCannotStartBrowser) << c.path;
        // create is called a second time to read the description; the text in parentheses is the
        // path, followed by the reason for the case.
        try {
            b.create();
        } catch (const AppError& e) {
            EXPECT_EQ(e.description(), std::string("Webbläsaren kunde inte startas (") + c.path + "): " + c.reason);
        }
    }
}

// As root the engine refuses to run with its sandbox on, and the program
// ends before it answers: "Ordinera" must say so.
TEST_F(RealBrowser, ABrowserThatEndsAtItsStartIsReportedByOrdinera) {
    // Only root gets the sandbox refusal, so other users skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the engine runs with its sandbox only as root";
    const char* sandboxOff = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The old value is kept so it can be put back; when the variable was not set, it is left
    // unset.
    const std::string saved = sandboxOff ? sandboxOff : "";
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    HandOffRun run(browser, pages.url(""), "/noform");
    std::optional<xml::Document> presc = records::CreatePrescriptionXML(run.ctx, nullptr, "1912");
    records::OpenPrescribingPage(*run.p, &*presc);
    // The variable is restored before the assertions, so a failing ASSERT cannot leave it removed
    // for later tests.
    if (sandboxOff)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", saved.c_str(), 1);
    ASSERT_EQ(run.boxes.shown.size(), 1u);
    // program() gives the same path the fixture's browser was started with.
    EXPECT_EQ(run.boxes.shown[0].text, "Webbläsaren kunde inte startas (" + program().path +
                                           "): programmet har avslutats");
    EXPECT_EQ(run.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(run.boxes.shown[0].title, "Vistrel");
}

}  // namespace
}  // namespace vistrel::test
