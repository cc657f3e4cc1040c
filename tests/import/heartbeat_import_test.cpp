#include <gtest/gtest.h>

#include <unistd.h>

#include "core/errors.h"
#include "core/heartbeat.h"
#include "import/read_folder.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

class FakePatientWindow : public PatientWindowSeam {
public:
    bool visible = false;
    std::vector<std::string> reloads;
    bool isVisible() override { return visible; }
    std::string shownPnr() override { return "19450101-0000"; }
    void ReadPatientFolder(const std::string& pnr) override { reloads.push_back(pnr); }
};

struct Program : ImportApp {
    FakePatientWindow window;
    Heartbeat heartbeat{ctx, [this] { return import::ReadFolder(ctx, failing); }, [this] { return &window; }};
    void tenTicks() {
        for (int i = 0; i < 10; ++i)
            heartbeat.Timer1_Timer();
    }
};

}  // namespace

// The shown patient is reloaded, whoever the messages were for, but only
// when the window shows and the scan took in a message with a number.
TEST(HeartbeatImport, VisiblePatientWindowReloadsOnlyAfterAnImport) {
    struct Case {
        const char* what;
        bool visible;
        const char* fixture;
        bool reload;
    } cases[] = {
        {"visible, message with number", true, "three_items.xml", true},
        {"visible, message without number", true, "no_number.xml", false},
        {"visible, nothing in the folder", true, nullptr, false},
        {"hidden, message with number", false, "three_items.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        p.window.visible = c.visible;
        if (c.fixture)
            p.putMessage("m.xml", fixture(c.fixture));
        p.tenTicks();
        const std::vector<std::string> reloads = c.reload ? std::vector<std::string>{"19450101-0000"}
                                                          : std::vector<std::string>{};
        EXPECT_EQ(p.window.reloads, reloads);
        EXPECT_TRUE(files::listFiles(p.ctx.inFolder()).empty());
        EXPECT_TRUE(p.boxes.shown.empty());
        EXPECT_EQ(p.end.count, 0);
    }
}

// The failing message is out of the incoming folder before the heartbeat
// reports it, so the next start does not end on it again; the report says
// where it went.
TEST(HeartbeatImport, FailingMessageIsReportedAfterItWasSetAside) {
    Program p;
    p.window.visible = true;
    p.putMessage("m.xml", fixture("broken_mismatch.xml"));
    // Met failing 30 s earlier: it waited, unreported.
    p.clock.advance(-30);
    p.tenTicks();
    EXPECT_TRUE(p.boxes.shown.empty());
    p.clock.advance(30);
    bool setAsideWhenShown = false;
    p.boxes.onShow = [&](const ShownMessage&) {
        setAsideWhenShown = files::listFiles(p.ctx.inFolder()).empty() &&
                            files::fileExists(p.error("2024-03-05_140533_m.xml"));
    };
    p.tenTicks();
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    const std::string& text = p.boxes.shown[0].text;
    EXPECT_EQ(text.rfind("Receptfil är skadad.\r\nAnledning: ", 0), 0u);
    const std::string moved = "\r\nReceptfilen har flyttats till: " + p.error("2024-03-05_140533_m.xml");
    EXPECT_TRUE(text.ends_with(moved)) << text;
    EXPECT_EQ(p.boxes.shown[0].title, "Vistrel");
    EXPECT_EQ(p.boxes.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(setAsideWhenShown);
    EXPECT_EQ(p.end.count, 1);
    EXPECT_TRUE(p.window.reloads.empty());
}

// A fault of the machine is reported and ends the program as any error
// does, but the message waits in the incoming folder for the next start.
TEST(HeartbeatImport, MessageWaitsWhenTheMachineFailed) {
    Program p;
    p.putMessage("m.xml", fixture("three_items.xml"));
    ::rmdir(p.ctx.login.gDataPath.c_str());
    p.tenTicks();
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(p.end.count, 1);
    EXPECT_TRUE(files::fileExists(p.in("m.xml")));
    EXPECT_TRUE(files::listFiles(p.ctx.errorFolder()).empty());
}
