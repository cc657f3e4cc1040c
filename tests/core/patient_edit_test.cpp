/*
 * Tests audit stamps and changes to a patient file. ChangePatientFile and PatientFiles::change
 * load the file, run a callback on the document and save it whole; they write nothing when the
 * load or the callback fails. The tests between programs fork child processes that change the same
 * file, checking that changes from both are kept and that a change that waits too long gives up
 * with errPatientFileInUse. They also check that the busy cursor shows only while a change waits
 * for another program. Pipes let the parent know when the child is inside its change and let it
 * tell the child when to finish.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/patient_edit.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "held_lock.h"
#include "platform/error.h"
#include "test_app.h"

using namespace vistrel;
namespace pf = vistrel::patient;

// The time is zero-padded as date and time; for example, 7:05:09 on 3 November gives "2024-11-03
// 07:05:09".
TEST(PatientEdit, AStampIsTheSignatureAndTheShortDateAndLongTime) {
    test::TestApp app;
    app.ctx.login.gSignature = "Dr Anna Berg";
    app.clock.set(DateTime{2024, 11, 3, 7, 5, 9});
    const pf::AuditStamp stamp = pf::auditStamp(app.ctx);
    EXPECT_EQ(stamp.by, "Dr Anna Berg");
    EXPECT_EQ(stamp.time, "2024-11-03 07:05:09");
}

// The tab between elements is gone after the change, since loading removes every tab, so the saved
// file has only the changed Pnr.
TEST(PatientEdit, AChangeIsLoadedChangedAndSavedWhole) {
    test::TempDir dir;
    const std::string path = dir.file("1.xml");
    test::writePatient(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                             "<Patient><PatientData><Pnr>1</Pnr>\t</PatientData></Patient>");
    pf::ChangePatientFile(path, [](xml::Document& doc) {
        pf::PatientField(doc, "Pnr").setText("2");
    });
    EXPECT_EQ(test::readPatient(path),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
              "<Patient><PatientData><Pnr>2</Pnr></PatientData></Patient>");
}

// The callback changes Pnr and then throws on a missing field, so the first change must not reach
// the file either. Unscrambled text and a missing file fail with their own numbers, and nothing is
// written.
TEST(PatientEdit, NothingIsWrittenWhenTheChangeOrTheLoadFails) {
    test::TempDir dir;
    const std::string path = dir.file("1.xml");
    test::writePatient(path, "<Patient><PatientData><Pnr>1</Pnr></PatientData></Patient>");
    const std::string before = test::readFile(path);
    EXPECT_EQ(test::errorOf([&] {
                  pf::ChangePatientFile(path, [](xml::Document& doc) {
                      pf::PatientField(doc, "Pnr").setText("2");
                      pf::PatientField(doc, "Missing").setText("x");
                  });
              }),
              err::kObjectNotSet);
    EXPECT_EQ(test::readFile(path), before);

    test::writeFile(path, "not scrambled xml");
    EXPECT_EQ(test::errorOf([&] { pf::ChangePatientFile(path, [](xml::Document&) {}); }),
              errPatientFile);
    EXPECT_EQ(test::readFile(path), "not scrambled xml");
    EXPECT_EQ(test::errorOf([&] { pf::ChangePatientFile(dir.file("none.xml"), [](xml::Document&) {}); }),
              err::kFileNotFound);
}

// ---- Two programs changing one patient file ----

namespace {

// Runs `body` in a child process; its exit status is 0 when body returned.
pid_t inChild(const std::function<void()>& body) {
    // The child leaves through _exit, which skips the atexit handlers and the stream flushing
    // inherited from the test process. Any exception gives exit status 1.
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

int exitOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends <name/> to PatientData, slowly enough that an unguarded save of
// another program would fall between this one's load and save.
void addMark(const std::string& path, const std::string& name) {
    // The sleep inside the callback widens the gap between this change's load and its save.
    pf::ChangePatientFile(path, [&](xml::Document& doc) {
        pf::PatientDataNode(doc).appendElement(name);
        ::usleep(2000);
    });
}

}  // namespace

// Both processes add 25 marks at the same time. Exactly 25 of each afterwards means no change was
// lost, and only 1.xml may be left.
TEST(PatientEditBetweenPrograms, ChangesOfTwoProgramsAtOnceAreAllKept) {
    test::TempDir dir;
    const std::string path = dir.file("1.xml");
    pf::SavePatientFile(pf::NewPatientXML(), path);
    constexpr int kEach = 25;
    const pid_t other = inChild([&] {
        for (int i = 0; i < kEach; ++i)
            addMark(path, "B");
    });
    for (int i = 0; i < kEach; ++i)
        addMark(path, "A");
    ASSERT_EQ(exitOf(other), 0);
    const xml::Document doc = pf::LoadPatientFile(path);
    EXPECT_EQ(doc.selectAll("//PatientData/A").size(), std::size_t(kEach));
    EXPECT_EQ(doc.selectAll("//PatientData/B").size(), std::size_t(kEach));
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"1.xml"}) << "no lock or temporary file is left";
}

TEST(PatientEditBetweenPrograms, AChangeThatWaitsTooLongChangesNothingAndSaysTheFileIsInUse) {
    test::TestApp app;
    app.ctx.login.gDataPath = app.dir.path() + "/";
    // 200 ms instead of the 5000 ms default, so the refusal below comes quickly.
    app.ctx.patientFiles.setWaitMs(200);
    const pf::PatientFiles files(app.ctx);
    const std::string path = files.pathOf("1");
    pf::SavePatientFile(pf::NewPatientXML(), path);
    const auto markA = [&] {
        files.change("1", [](xml::Document& doc) { pf::PatientDataNode(doc).appendElement("A"); });
    };
    // `started` tells the parent that the child is inside its change; `release` lets the child
    // finish it.
    int started[2], release[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t other = inChild([&] {
        pf::ChangePatientFile(path, [&](xml::Document& doc) {
            pf::PatientDataNode(doc).appendElement("B");
            // The child reports that it is inside the change, then blocks until the parent writes
            // to `release`.
            char c = 1;
            (void)!::write(started[1], &c, 1);
            (void)!::read(release[0], &c, 1);
        });
    });
    char c = 0;
    // The parent waits until the child holds the file before trying its own change.
    ASSERT_EQ(::read(started[0], &c, 1), 1);
    const std::string before = test::readFile(path);

    try {
        markA();
        ADD_FAILURE() << "the change went through while another program held the file";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errPatientFileInUse);
        EXPECT_EQ(e.description(), "Patientens fil används av ett annat program. Försök igen om en stund.");
        EXPECT_TRUE(e.systemFault());
    }
    // The refused change must have written nothing.
    EXPECT_EQ(test::readFile(path), before);

    ASSERT_EQ(::write(release[1], &c, 1), 1);
    ASSERT_EQ(exitOf(other), 0);
    // Once the other program is done, the same change goes through on top of its.
    markA();
    const xml::Document doc = pf::LoadPatientFile(path);
    EXPECT_EQ(doc.selectAll("//PatientData/B").size(), 1u);
    EXPECT_EQ(doc.selectAll("//PatientData/A").size(), 1u);
    for (int fd : {started[0], started[1], release[0], release[1]})
        ::close(fd);
}

// A window's change that meets another program's change waits for it with
// the busy cursor shown, and puts the cursor back however the wait ends; a
// change that meets nobody leaves the cursor alone.
TEST(PatientEditBetweenPrograms, TheBusyCursorShowsOnlyWhileAChangeWaitsForAnotherProgram) {
    // letGoAfterMs is how long the other holder keeps the lock; waitMs is this context's wait, and
    // number is the expected error, 0 for none. "shown" and "restored" are the busy-cursor events
    // TestApp records; "changed" is written by the callback.
    struct Case {
        const char* what;
        bool held;
        int letGoAfterMs;  // -1: holds on until the test lets go
        int waitMs;
        int number;
        std::vector<std::string> events;
    } cases[] = {
        {"nobody holds the file", false, -1, 5000, 0, {"changed"}},
        {"the other program lets go", true, 100, 5000, 0, {"shown", "restored", "changed"}},
        {"the other program holds on", true, -1, 200, errPatientFileInUse, {"shown", "restored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestApp app;
        app.ctx.login.gDataPath = app.dir.path() + "/";
        const pf::PatientFiles files(app.ctx);
        pf::SavePatientFile(pf::NewPatientXML(), files.pathOf("1"));
        // Holds the lock on the file for the cases that need another program holding it.
        std::optional<test::LockHeldElsewhere> other;
        if (c.held)
            other.emplace(files.pathOf("1"), c.letGoAfterMs);

        app.ctx.patientFiles.setWaitMs(c.waitMs);
        EXPECT_EQ(test::errorOf([&] {
                      files.change("1", [&](xml::Document&) { app.busyCursor.events.push_back("changed"); });
                  }),
                  c.number);
        EXPECT_EQ(app.busyCursor.events, c.events);
        // release() must succeed: that holder was still alive at the end of the case.
        if (other) {
            EXPECT_TRUE(other->release());
        }
    }
}
