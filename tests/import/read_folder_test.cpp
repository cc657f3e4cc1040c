#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "core/errors.h"
#include "core/patient_edit.h"
#include "fsize_limit.h"
#include "held_lock.h"
#include "idle_memory.h"
#include "platform/memory.h"
#include "import/prescription.h"
#include "import/read_folder.h"
#include "import_support.h"
#include "platform/files.h"

using namespace vistrel;
using namespace vistrel::test;
using import::ReadFolder;

namespace {


std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& f : files::listFiles(folder))
        out.push_back(f.name);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

void makeReadOnly(const std::string& path, bool readOnly) {
    ::chmod(path.c_str(), readOnly ? 0444 : 0644);
}

int failingScan(ImportApp& app) {
    return test::errorOf([&] { app.scan(); });
}

// The program's clock, doing `once` at its first reading after `once` was
// set: the import first reads it while it builds a message's items, inside
// the change of the patient file, after the message was read.
class ClockWithAMoment : public Clock {
public:
    explicit ClockWithAMoment(const Clock& time) : time_(time) {}
    DateTime now() const override {
        if (once) {
            const std::function<void()> run = std::move(once);
            once = nullptr;
            run();
        }
        return time_.now();
    }
    long long steadyMs() const override { return time_.steadyMs(); }
    mutable std::function<void()> once;

private:
    const Clock& time_;
};

// The app's program folder and fakes, with the clock that holds a moment.
struct AppWithAMoment : ImportApp {
    ClockWithAMoment momentClock{clock};
    AppContext momentCtx{ctx.programFolder, momentClock, boxes, end, http, ctx.login, busyCursor};
    bool scanWithAMoment() { return ReadFolder(momentCtx, failing); }
};

// What the sending system does to a message's name while it is imported.
void renameOver(const std::string& path, const std::string& bytes) {
    const std::string written = path + ".part";
    writeFile(written, bytes);
    std::filesystem::rename(written, path);
}
void writeInPlace(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The error a scan raises, which must be one.
AppError scanError(ImportApp& app) {
    try {
        app.scan();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "the scan did not fail";
    return AppError(0, "");
}

}  // namespace

TEST(ReadFolder, SetAsideNameKeepsDateTimeAndNameDroppingColons) {
    ImportApp app;
    app.clock.set(DateTime{2008, 12, 1, 14, 5, 33});
    EXPECT_EQ(import::SetAsideName(app.ctx, "m.xml"), app.ctx.errorFolder() + "2008-12-01_140533_m.xml");
}

TEST(ReadFolder, EmptyFolderCreatesErrorFolderAndReturnsFalse) {
    ImportApp app;
    ASSERT_FALSE(files::folderExists(app.ctx.errorFolder()));
    EXPECT_FALSE(app.scan());
    EXPECT_TRUE(files::folderExists(app.ctx.errorFolder()));
    EXPECT_FALSE(app.scan());  // and an existing one is fine
}

TEST(ReadFolder, MissingInFolderFailsBeforeAnythingElse) {
    ImportApp app;
    ::rmdir(app.ctx.inFolder().c_str());
    try {
        app.scan();
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errNoInFolder);
        EXPECT_EQ(e.description(), "Det finns ingen katalog för inkommande recept.");
    }
    EXPECT_FALSE(files::folderExists(app.ctx.errorFolder()));
}

TEST(ReadFolder, OtherFilesAndSubfoldersAreNeverTouched) {
    ImportApp app;
    const std::string good = fixture("three_items.xml");
    app.putMessage("notes.txt", good);
    app.putMessage("m.xml.part", good);
    files::createFolder(app.in("sub.xml"));
    writeFile(app.in("sub.xml/inner.xml"), good);
    EXPECT_FALSE(app.scan());
    EXPECT_FALSE(app.scan());
    EXPECT_EQ(names(app.ctx.inFolder()), (std::vector<std::string>{"m.xml.part", "notes.txt"}));
    EXPECT_EQ(readFile(app.in("sub.xml/inner.xml")), good);
    EXPECT_TRUE(app.dataFiles().empty());
}

TEST(ReadFolder, ImportedMessageIsDeletedAndOneWithoutNumberSetAside) {
    ImportApp app;
    app.putMessage("a.XML", fixture("three_items.xml"));
    app.putMessage("b.xml", fixture("no_number.xml"));
    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "b.xml"});
    EXPECT_EQ(readFile(app.error(kStamp + "b.xml")), fixture("no_number.xml"));
    std::vector<std::string> data = app.dataFiles();
    std::sort(data.begin(), data.end());
    EXPECT_EQ(data, (std::vector<std::string>{".xml", kPnr + ".xml"}));
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
}

TEST(ReadFolder, OnlyMessagesWithoutNumberGiveFalse) {
    ImportApp app;
    app.putMessage("b.xml", fixture("no_number.xml"));
    EXPECT_FALSE(app.scan());
    EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "b.xml"});
}

// What stands in the Error folder is never replaced: a set-aside name taken
// already gives the next free one beside it.
TEST(ReadFolder, ASetAsideNameTakenGivesTheNextFreeOne) {
    ImportApp app;
    files::createFolder(app.ctx.errorFolder());
    writeFile(app.error(kStamp + "b.xml"), "earlier");
    writeFile(app.error(kStamp + "bXML"), "earlier");
    app.putMessage("b.xml", fixture("no_number.xml"));
    app.putMessage("bXML", fixture("no_number.xml"));
    EXPECT_EQ(failingScan(app), 0);
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(readFile(app.error(kStamp + "b.xml")), "earlier");
    EXPECT_EQ(readFile(app.error(kStamp + "b_2.xml")), fixture("no_number.xml"));
    EXPECT_EQ(readFile(app.error(kStamp + "bXML")), "earlier");
    EXPECT_EQ(readFile(app.error(kStamp + "b_2XML")), fixture("no_number.xml"));
}

// The deletion fails after the import was written; the next scan meets the
// message again and must not add its items a second time.
TEST(ReadFolder, ReadOnlyMessageIsImportedOnceAcrossScans) {
    ImportApp app;
    const std::string path = app.putMessage("m.xml", fixture("three_items.xml"));
    makeReadOnly(path, true);
    EXPECT_EQ(failingScan(app), err::kPermissionDenied);
    EXPECT_TRUE(files::fileExists(path));
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);

    EXPECT_EQ(failingScan(app), err::kPermissionDenied);
    makeReadOnly(path, false);
    EXPECT_TRUE(app.scan());
    EXPECT_FALSE(files::fileExists(path));
    xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_b", "PS-4711_a"}));
    for (const xml::Node& p : doc.selectAll("//Product"))
        EXPECT_EQ(field(p, "Checked"), "1");  // not taken as an older entry of itself
}

// Only items whose ID is already in the file are left out; the others of
// the same message are merged.
TEST(ReadFolder, ItemAlreadyInTheFileIsNotMergedAgain) {
    ImportApp app;
    // The very prescription the message's item b is: same ID, article
    // number, prescription time and RegNr.
    std::string b = storedEntryXml("PS-4711_b", "12150", "1", "min anteckning", "1");
    b = withText(withText(b, "Vnr", "190462"), "PrescribedTimestamp", "2024-03-05T09:12:45");
    writePatient(app.data(kPnr + ".xml"), storedPatientXml(kPnr, b));
    app.putMessage("m.xml", fixture("three_items.xml"));
    EXPECT_TRUE(app.scan());
    xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"PS-4711_c", "PS-4711_a", "PS-4711_b"}));
    EXPECT_EQ(field(patient::ProductById(doc, "PS-4711_b"), "Checked"), "1");
    EXPECT_EQ(patient::PatientField(doc, "FamilyName").text(), "Söderström");
}

// The second of three messages does not parse: it goes to the Error folder
// so that it cannot end the program at every later scan; what came before
// it is imported, what comes after it waits for the next scan.
TEST(ReadFolder, BrokenMessageIsSetAsideAndEndsTheScan) {
    ImportApp app;
    // Three messages for three patients; the listing decides which is visited
    // first. The broken one has failed for a while before the others came.
    app.putMessage("two.xml", fixture("broken_truncated.xml"));
    EXPECT_FALSE(app.scanEarlier());
    app.putMessage("one.xml", withText(fixture("three_items.xml"), "IdValue", "111"));
    app.putMessage("three.xml", withText(fixture("three_items.xml"), "IdValue", "333"));
    std::vector<std::string> order;
    for (const auto& f : files::listFiles(app.ctx.inFolder()))
        order.push_back(f.name);
    const auto broken = std::find(order.begin(), order.end(), "two.xml");

    EXPECT_EQ(failingScan(app), errPrescriptionFile);
    EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "two.xml"});
    EXPECT_EQ(readFile(app.error(kStamp + "two.xml")), fixture("broken_truncated.xml"));
    for (auto it = order.begin(); it != order.end(); ++it) {
        if (it == broken)
            continue;
        const std::string pnr = *it == "one.xml" ? "111" : "333";
        const bool before = it < broken;
        EXPECT_EQ(files::fileExists(app.in(*it)), !before) << *it;
        EXPECT_EQ(files::fileExists(app.data(pnr + ".xml")), before) << *it;
    }

    // The next scan takes the rest.
    EXPECT_EQ(app.scan(), broken + 1 != order.end());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_TRUE(files::fileExists(app.data("111.xml")));
    EXPECT_TRUE(files::fileExists(app.data("333.xml")));
}

TEST(ReadFolder, FailingImportLeavesThePatientFileAndSetsTheMessageAside) {
    ImportApp app;
    const std::string path = app.data(kPnr + ".xml");
    writePatient(path, storedPatientXml(kPnr, storedEntryXml("x", "8044", "1", "", "")));  // empty Allergic
    const std::string before = readFile(path);
    app.putMessage("m.xml", fixture("three_items.xml"));
    EXPECT_FALSE(app.scanEarlier());
    EXPECT_EQ(failingScan(app), err::kTypeMismatch);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "m.xml"});
}

// A number that would name a file elsewhere, or another kind of name, is
// never used as a file name: the message is set aside like one without a
// number and no patient file is written.
TEST(ReadFolder, NumberUnfitForAFileNameIsSetAside) {
    // (A reference to a control character XML does not allow, like &#1;,
    // makes the message itself unreadable: that is the parse error's case.)
    for (const std::string pnr : {"../x", "a/b", "/abs", "a\\b", ".", "..", "19121212&#9;1212", "1912&#10;",
                                  "&#127;", "&#133;"}) {
        SCOPED_TRACE(pnr);
        ImportApp app;
        app.putMessage("m.xml", withText(fixture("three_items.xml"), "IdValue", pnr));
        EXPECT_FALSE(app.scan());
        EXPECT_TRUE(app.dataFiles().empty());
        EXPECT_EQ(names(app.ctx.inFolder()).size(), 0u);
        EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "m.xml"});
        EXPECT_EQ(names(app.ctx.programFolder), std::vector<std::string>{});
        EXPECT_FALSE(files::fileExists(app.ctx.programFolder + "/x.xml"));
    }
}

TEST(ReadFolder, SafeNumbers) {
    for (const char* pnr : {"", "19121212-1212", "1912 1212", "Åsa", "...", ".x", "x."})
        EXPECT_TRUE(import::IsSafePnr(pnr)) << pnr;
    EXPECT_FALSE(import::IsSafePnr(std::string("19\0 12", 6)));
    EXPECT_FALSE(import::IsSafePnr("\xff"));  // not a character at all
}

// A failure of the machine is not the message's fault: the message stays in
// the incoming folder, nothing is written, and once the cause is mended the
// next scan takes it in. Nothing is lost.
TEST(ReadFolder, MessageWaitsInTheIncomingFolderWhenTheMachineFailed) {
    struct Case {
        const char* what;
        std::function<void(ImportApp&)> fail, mend;
        int number;
    };
    std::unique_ptr<FileSizeLimit> fullDisk;
    const Case cases[] = {
        {"data folder missing", [](ImportApp& a) { ::rmdir(a.ctx.login.gDataPath.c_str()); },
         [](ImportApp& a) { files::createFolder(a.ctx.login.gDataPath); }, err::kPathNotFound},
        {"disk full", [&](ImportApp&) { fullDisk = std::make_unique<FileSizeLimit>(64); },
         [&](ImportApp&) { fullDisk.reset(); }, err::kPathFileAccess},
        {"patient file's name taken by a folder", [](ImportApp& a) { files::createFolder(a.data(kPnr + ".xml")); },
         [](ImportApp& a) { ::rmdir(a.data(kPnr + ".xml").c_str()); }, err::kPathFileAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        app.putMessage("m.xml", fixture("three_items.xml"));
        c.fail(app);
        try {
            app.scan();
            ADD_FAILURE() << "the scan did not fail";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.systemFault());
        }
        c.mend(app);
        EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
        EXPECT_TRUE(names(app.ctx.errorFolder()).empty());
        EXPECT_EQ(app.dataFiles(), std::vector<std::string>{});

        EXPECT_TRUE(app.scan());
        EXPECT_TRUE(names(app.ctx.inFolder()).empty());
        EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
    }
}

// A message at fault, or one whose patient file is damaged, would fail the
// same way at every start: once it has stood still it is set aside, the
// report names where it went, and the patient file stays as it was, byte
// for byte. While it may still be being written it waits, unreported.
TEST(ReadFolder, MessageIsSetAsideWhenItOrItsPatientFileIsAtFault) {
    const std::string three = fixture("three_items.xml");
    const std::string goodFile = storedPatientXml(kPnr, storedEntryXml("x", "8044"));
    struct Case {
        const char* what;
        std::string message;
        std::string patientFile;  // plain XML, scrambled when written; empty: none
        bool scrambled;
        int number;
    } cases[] = {
        {"message does not parse", fixture("broken_mismatch.xml"), goodFile, true, errPrescriptionFile},
        {"message lacks an element", without(three, "Pnmn", 1), goodFile, true, err::kObjectNotSet},
        {"number of dispensings not a number", withText(three, "DispensingRepeatNumber", "x"), goodFile, true,
         err::kTypeMismatch},
        {"patient file does not parse", three, "<Patient><PatientData></Patient>", true, errPatientFile},
        {"patient file cannot be unscrambled", three, std::string("\x01\x02", 2), false, err::kInvalidArgument},
        {"patient file entry without a flag", three, storedPatientXml(kPnr, storedEntryXml("x", "8044", "")), true,
         err::kTypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        const std::string path = app.data(kPnr + ".xml");
        if (c.scrambled)
            writePatient(path, c.patientFile);
        else
            writeFile(path, c.patientFile);
        const std::string before = readFile(path);

        // Met failing for the first time: its writer may not be done.
        app.putMessage("m.xml", c.message);
        EXPECT_FALSE(app.scanEarlier());
        EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
        EXPECT_TRUE(names(app.ctx.errorFolder()).empty());

        // 30 s later, unchanged.
        try {
            app.scan();
            ADD_FAILURE() << "the scan did not fail";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.number);
            const std::string moved = "\r\nReceptfilen har flyttats till: " + app.error(kStamp + "m.xml");
            EXPECT_TRUE(e.description().ends_with(moved)) << e.description();
        }
        EXPECT_TRUE(names(app.ctx.inFolder()).empty());
        EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "m.xml"});
        EXPECT_EQ(readFile(app.error(kStamp + "m.xml")), c.message);
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(app.dataFiles(), std::vector<std::string>{kPnr + ".xml"});
    }
}

// A message met while its writer is halfway through does not parse; it is
// neither set aside nor reported, and the scan after the writer is done
// takes it in. The messages beside it go on.
TEST(ReadFolder, AMessageWrittenInTwoHalvesIsImportedOnceComplete) {
    ImportApp app;
    const std::string whole = fixture("three_items.xml");
    const std::size_t half = whole.size() / 2;
    app.putMessage("m.xml", whole.substr(0, half));
    app.putMessage("other.xml", withText(whole, "IdValue", "111"));
    EXPECT_TRUE(app.scan());
    EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
    EXPECT_TRUE(names(app.ctx.errorFolder()).empty());
    EXPECT_EQ(app.dataFiles(), std::vector<std::string>{"111.xml"});

    std::ofstream(app.in("m.xml"), std::ios::binary | std::ios::app) << whole.substr(half);
    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_TRUE(names(app.ctx.errorFolder()).empty());
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
}

// The ID the file holds has no TAB and LF for every line end; a message
// delivered again is recognised whatever its texts hold.
TEST(ReadFolder, MessageDeliveredAgainAddsNothingWhateverItsTextsHold) {
    const std::string three = fixture("three_items.xml");
    const std::pair<const char*, std::string> cases[] = {
        {"TAB in the set id", withText(three, "PrescriptionSetId", "PS&#9;4711")},
        {"CR in an item id", withText(three, "PrescriptionItemId", "a&#13;", 1)},
        {"CR LF in an item id", withText(three, "PrescriptionItemId", "a&#13;&#10;b", 2)},
        {"TAB in a RegNr, CR in the time",
         withText(withText(three, "RegNr", "80&#9;44"), "IssueDateAndTimeOfMessage", "2024-03-05&#13;09:12")},
        {"TAB and CR in an article number", withText(three, "ProductId", "&#9;0149&#13;28")},
    };
    for (const auto& [what, message] : cases) {
        SCOPED_TRACE(what);
        ImportApp app;
        const std::string path = app.putMessage("m.xml", message);
        EXPECT_EQ(import::ReadPrescriptionFile(app.ctx, path), kPnr);
        EXPECT_EQ(import::ReadPrescriptionFile(app.ctx, path), kPnr);
        EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
    }
}

// Only the same prescription is passed over: an entry with the item's ID
// but another article number, time or RegNr is another prescription (set
// "A_B" with item "c" and set "A" with item "B_c" share the ID "A_B_c").
TEST(ReadFolder, AnItemIsPassedOverOnlyWhenTheFileHoldsThatVeryPrescription) {
    // The fixture's item b: ID PS-4711_b, article number 190462, RegNr 12150.
    const std::string issued = "2024-03-05T09:12:45";
    struct Case {
        const char* what;
        std::string vnr, time, regNr;
        bool emptyRegNrInMessage;
        bool passedOver;
    } cases[] = {
        {"the same prescription", "190462", issued, "12150", false, true},
        {"another article number", "014928", issued, "12150", false, false},
        {"another time", "190462", "2024-01-01T08:00:00", "12150", false, false},
        {"another RegNr", "190462", issued, "8044", false, false},
        {"RegNr made from the clock at an earlier import", "190462", issued, "20240101080000", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        std::string entry = storedEntryXml("PS-4711_b", c.regNr);
        entry = withText(withText(entry, "Vnr", c.vnr), "PrescribedTimestamp", c.time);
        writePatient(app.data(kPnr + ".xml"), storedPatientXml(kPnr, entry));
        std::string message = fixture("three_items.xml");
        if (c.emptyRegNrInMessage)
            message = withText(message, "RegNr", "", 1);
        import::ReadPrescriptionFile(app.ctx, app.putMessage("m.xml", message));
        const std::vector<std::string> ids = productIds(app.patient(kPnr));
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "PS-4711_b"), c.passedOver ? 1 : 2);
        EXPECT_EQ(ids.size(), c.passedOver ? 3u : 4u);
    }

    // The two sets whose joined IDs collide.
    ImportApp app;
    auto message = [&](const std::string& set, const std::string& itemId, const std::string& vnr) {
        std::string m = fixture("three_items.xml");
        m = withText(m, "PrescriptionSetId", set);
        m = withText(withText(m, "PrescriptionItemId", itemId), "ProductId", vnr);
        m = without(without(m, "PrescriptionItemDetails", 2), "PrescriptionItemDetails", 1);
        return m;
    };
    import::ReadPrescriptionFile(app.ctx, app.putMessage("one.xml", message("A", "B_c", "111111")));
    import::ReadPrescriptionFile(app.ctx, app.putMessage("two.xml", message("A_B", "c", "222222")));
    xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(productIds(doc), (std::vector<std::string>{"A_B_c", "A_B_c"}));
    EXPECT_EQ(field(doc.selectSingle("//Product"), "Vnr"), "222222");
}

// A number too long to name a file is set aside like an unsafe one; one
// that fits is imported, however long (the temporary file of the save fits
// wherever the file fits).
TEST(ReadFolder, LongNumbersAreImportedUpToTheLongestFileName) {
    for (std::size_t length : {245u, 251u, 252u, 400u}) {
        SCOPED_TRACE(length);
        const std::string pnr(length, '7');
        ImportApp app;
        app.putMessage("m.xml", withText(fixture("three_items.xml"), "IdValue", pnr));
        const bool fits = length + 4 <= 255;
        EXPECT_EQ(app.scan(), fits);
        EXPECT_TRUE(names(app.ctx.inFolder()).empty());
        EXPECT_EQ(names(app.ctx.errorFolder()).size(), fits ? 0u : 1u);
        EXPECT_EQ(app.dataFiles(), fits ? std::vector<std::string>{pnr + ".xml"} : std::vector<std::string>{});
    }
}

// A message nested far deeper than any real one is done with like any
// other: loading and the paths cost the same per element at any depth.
TEST(ReadFolder, DeeplyNestedMessagesAreHandledLikeOthers) {
    const int depth = 100000;
    std::string three = fixture("three_items.xml");
    three.erase(0, three.find("<NewPrescriptionMessage>"));
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<SubjectOfCare>";
        close += "</SubjectOfCare>";
    }
    ImportApp app;
    // The whole message at the bottom of the nesting: imported.
    app.putMessage("deep.xml", "<Wrapper>" + open + three + close + "</Wrapper>");
    EXPECT_TRUE(app.scan());
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
    // Nothing but nesting: no number, so it fails and is set aside.
    app.putMessage("empty.xml", open + close);
    EXPECT_FALSE(app.scanEarlier());
    EXPECT_EQ(failingScan(app), err::kObjectNotSet);
    EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "empty.xml"});
}

// The allocator keeps freed memory for the next load; after a scan all but
// what an ordinary load needs goes back to the system, so one large message
// (hundreds of megabytes for a moment) does not leave the program holding
// what it no longer uses.
TEST(ReadFolder, MemoryOfALargeMessageIsHandedBackAfterTheScan) {
    tuneAllocator();
    ImportApp app;
    app.putMessage("m.xml", withText(fixture("three_items.xml"), "UnstructuredDosageAdmin",
                                     std::string(60 << 20, 'x')));
    EXPECT_TRUE(app.scan());
    const long idle = idleBytes();
    EXPECT_LT(idle, static_cast<long>(kFreedMemoryKept) + (16L << 20)) << "bytes kept after the scan: " << idle;
}

// Another program is changing one patient's file: the scan does not wait
// for it. That patient's message stays where it is, unreported, and the
// messages of other patients are taken in by the same scan; once the other
// program lets go, the next scan takes the waiting message in.
TEST(ReadFolder, AHeldPatientFileHoldsUpOnlyItsOwnPatientsMessage) {
    ImportApp app;
    const std::map<std::string, std::string> pnrOf = {{"a.xml", "111"}, {"b.xml", "222"}, {"c.xml", "333"}};
    for (const auto& [name, pnr] : pnrOf)
        app.putMessage(name, withText(fixture("three_items.xml"), "IdValue", pnr));
    // The held patient's message comes first in the listing, so a scan that
    // stopped there would take in nothing else.
    const std::string waiting = files::listFiles(app.ctx.inFolder()).front().name;
    const std::string heldPath = patient::PatientFilePath(app.ctx.login.gDataPath, pnrOf.at(waiting));
    {
        // It lets go on its own after two seconds, well within the wait of a
        // window's change: a scan that waited would take the message in.
        LockHeldElsewhere other(heldPath, 2000);
        EXPECT_TRUE(app.scan());
        EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{waiting});
        EXPECT_TRUE(names(app.ctx.errorFolder()).empty());
        EXPECT_FALSE(files::fileExists(heldPath));
        for (const auto& [name, pnr] : pnrOf) {
            if (name != waiting) {
                EXPECT_EQ(productIds(app.patient(pnr)).size(), 3u) << pnr;
            }
        }
        EXPECT_TRUE(other.release());
    }
    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(productIds(app.patient(pnrOf.at(waiting))).size(), 3u);
}

// The import in one program and a window's changes in another, on one data
// folder at the same time: every message and every change is in the file.
TEST(ReadFolder, AnImportAndAnotherProgramsChangesLoseNothing) {
    ImportApp app;
    const std::string patientPath = patient::PatientFilePath(app.ctx.login.gDataPath, kPnr);
    app.putMessage("first.xml", fixture("three_items.xml"));
    ASSERT_TRUE(app.scan());
    constexpr int kMessages = 15, kChanges = 30;
    const pid_t other = ::fork();
    if (other == 0) {
        int failed = 0;
        for (int i = 0; i < kChanges; ++i) {
            try {
                patient::ChangePatientFile(patientPath, [&](xml::Document& doc) {
                    patient::PatientField(doc, "GeneralInfo").appendElement("Change");
                });
            } catch (...) {
                ++failed;
            }
        }
        ::_exit(failed);
    }
    const std::string message = fixture("three_items.xml");
    for (int i = 0; i < kMessages; ++i) {
        std::string next = message;
        next.replace(next.find("PS-4711"), 7, "PS-" + std::to_string(i));
        app.putMessage("m" + std::to_string(i) + ".xml", next);
        // A scan that meets the other program's change leaves the message
        // for a later one.
        bool taken = false;
        for (int scan = 0; scan < 5000 && !taken; ++scan) {
            taken = app.scan();
            if (!taken)
                ::usleep(1000);
        }
        EXPECT_TRUE(taken);
    }
    int status = 0;
    ::waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "changes of the other program failed";
    const xml::Document doc = app.patient(kPnr);
    EXPECT_EQ(doc.selectAll("//Product").size(), std::size_t(3 * (kMessages + 1)));
    EXPECT_EQ(doc.selectAll("//GeneralInfo/Change").size(), std::size_t(kChanges));
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
}

// Another message put under the name of the one being imported, renamed
// over it or written into it while the import merges under the patient's
// lock: the scan deletes or sets aside only the file it read, so the other
// stays for the next scan, which takes it in. Both messages' items end in
// the patient files, once each; nothing is set aside, no error raised.
TEST(ReadFolder, AMessagePutUnderTheNameDuringAnImportIsTakenInByTheNextScan) {
    // A's first item has no RegNr: its import reads the clock for one.
    const std::string a = withText(fixture("three_items.xml"), "RegNr", "");
    const std::string b = withText(fixture("three_items.xml"), "PrescriptionSetId", "PS-4712-B");
    struct Case {
        const char* what;
        std::string pnrOfA;
        std::function<void(const std::string&, const std::string&)> put;
    } cases[] = {
        {"renamed over one with a number", kPnr, renameOver},
        {"written into one with a number", kPnr, writeInPlace},
        {"renamed over one without a number", "", renameOver},
        {"written into one without a number", "", writeInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppWithAMoment app;
        const std::string path = app.putMessage("m.xml", withText(a, "IdValue", c.pnrOfA));
        bool underTheLock = false;
        app.momentClock.once = [&] {
            underTheLock = files::fileExists(app.data(files::lockName(c.pnrOfA + ".xml")));
            c.put(path, b);
        };
        EXPECT_EQ(app.scanWithAMoment(), !c.pnrOfA.empty());
        EXPECT_TRUE(underTheLock);
        EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
        EXPECT_EQ(readFile(path), b);
        EXPECT_TRUE(names(app.ctx.errorFolder()).empty());

        EXPECT_TRUE(app.scan());
        EXPECT_TRUE(names(app.ctx.inFolder()).empty());
        EXPECT_TRUE(names(app.ctx.errorFolder()).empty());
        const std::vector<std::string> aIds = {"PS-4711_a", "PS-4711_b", "PS-4711_c"};
        std::vector<std::string> expected = {"PS-4712-B_a", "PS-4712-B_b", "PS-4712-B_c"};
        if (c.pnrOfA.empty())
            EXPECT_EQ(sorted(productIds(app.patient(""))), aIds);
        else
            expected.insert(expected.begin(), aIds.begin(), aIds.end());
        EXPECT_EQ(sorted(productIds(app.patient(kPnr))), expected);
    }
}

// A message that fails waits for 30 s of the program's time, whatever its
// file's times say (a writer on a share whose clock is off stamps them),
// and a good message behind it is taken in meanwhile. Once it has failed,
// unchanged, for 30 s it is set aside, and the report names where it went.
TEST(ReadFolder, AFailingMessageWaitsThirtySecondsOfTheProgramsTimeWhateverItsFileTimes) {
    const std::pair<const char*, std::chrono::seconds> cases[] = {
        {"just written", std::chrono::seconds(0)},
        {"stamped an hour ahead", std::chrono::hours(1)},
        {"stamped an hour behind", -std::chrono::hours(1)},
    };
    for (const auto& [what, offset] : cases) {
        SCOPED_TRACE(what);
        ImportApp app;
        // Which of two names the scan visits first is the listing's choice.
        app.putMessage("a.xml", "");
        app.putMessage("b.xml", "");
        const std::vector<files::FileEntry> listed = files::listFiles(app.ctx.inFolder());
        const std::string waiting = listed[0].name, good = listed[1].name;
        const std::string path = app.putMessage(waiting, fixture("broken_truncated.xml"));
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + offset);
        app.putMessage(good, fixture("three_items.xml"));

        EXPECT_TRUE(app.scan());
        EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{waiting});
        EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
        app.clock.advance(20);
        EXPECT_FALSE(app.scan());
        EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{waiting});
        EXPECT_TRUE(names(app.ctx.errorFolder()).empty());

        app.clock.advance(10);
        const std::string target = import::SetAsideName(app.ctx, waiting);
        const AppError e = scanError(app);
        EXPECT_EQ(e.number(), errPrescriptionFile);
        EXPECT_TRUE(e.description().ends_with("\r\nReceptfilen har flyttats till: " + target)) << e.description();
        EXPECT_TRUE(names(app.ctx.inFolder()).empty());
        EXPECT_EQ(readFile(target), fixture("broken_truncated.xml"));
    }
}

// Each change of a failing message starts its wait again: it is set aside
// only once it has failed, unchanged, for 30 s. The wait is counted by the
// steady clock: a jump of the time of day (to or from summer time, or the
// system's clock set) neither ends it nor starts it again.
TEST(ReadFolder, AFailingMessageWaitsAgainAfterEachChangeAndNotAtAJumpOfTheTimeOfDay) {
    const std::string whole = fixture("three_items.xml");
    struct Step {
        long long atMs;  // of the steady clock after the first scan
        long long jump;  // seconds the time of day moved by besides
        bool change;     // more of the message is written before the scan
        bool setAside;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"changed between scans", {{0, 0, false, false}, {20'000, 0, true, false}, {40'000, 0, false, false},
                                   {50'000, 0, false, true}}},
        {"changed twice", {{0, 0, false, false}, {20'000, 0, true, false}, {40'000, 0, true, false},
                           {60'000, 0, false, false}, {70'000, 0, false, true}}},
        // The timer fires a few milliseconds early: the scan due 30 s after
        // the first failure sets the message aside all the same.
        {"scans a little early", {{0, 0, false, false}, {9'990, 0, false, false}, {19'980, 0, false, false},
                                  {29'970, 0, false, true}}},
        {"time of day an hour ahead", {{0, 0, false, false}, {10'000, 3600, false, false},
                                       {20'000, 0, false, false}, {30'000, 0, false, true}}},
        {"time of day an hour back", {{0, 0, false, false}, {10'000, -3600, false, false},
                                      {20'000, 0, false, false}, {30'000, 0, false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        const DateTime first = app.clock.now();
        const long long firstMs = app.clock.steadyMs();
        long long jumped = 0;
        std::size_t written = whole.size() / 4;
        const std::string path = app.putMessage("m.xml", whole.substr(0, written));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.atMs);
            if (step.change) {
                std::ofstream(path, std::ios::binary | std::ios::app) << whole.substr(written, 100);
                written += 100;
            }
            jumped += step.jump;
            app.clock.set(addSeconds(first, step.atMs / 1000 + jumped));
            app.clock.setSteadyMs(firstMs + step.atMs);
            EXPECT_EQ(failingScan(app), step.setAside ? errPrescriptionFile : 0);
            EXPECT_EQ(names(app.ctx.inFolder()).size(), step.setAside ? 0u : 1u);
        }
        EXPECT_EQ(names(app.ctx.errorFolder()).size(), 1u);
    }
}

// A failing message rewritten after its read, at the scan that would set
// it aside, is not set aside: what stands under the name is not what
// failed. It stays, and its new version waits its own 30 s.
TEST(ReadFolder, AFailingMessageRewrittenBeforeItIsSetAsideWaitsAgain) {
    // The first item's RegNr is empty, so the import reads the clock before
    // it fails on that item's number of dispensings.
    const std::string failing =
        withText(withText(fixture("three_items.xml"), "RegNr", ""), "DispensingRepeatNumber", "x");
    const std::string rewritten = withText(failing, "DispensingRepeatNumber", "xx");
    AppWithAMoment app;
    const std::string path = app.putMessage("m.xml", failing);
    EXPECT_FALSE(app.scanWithAMoment());

    app.clock.advance(30);
    app.momentClock.once = [&] { writeInPlace(path, rewritten); };
    EXPECT_EQ(test::errorOf([&] { app.scanWithAMoment(); }), 0);
    EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
    EXPECT_EQ(readFile(path), rewritten);
    EXPECT_TRUE(names(app.ctx.errorFolder()).empty());

    app.clock.advance(10);
    EXPECT_EQ(failingScan(app), 0);
    app.clock.advance(20);
    EXPECT_EQ(failingScan(app), 0);
    app.clock.advance(10);
    EXPECT_EQ(failingScan(app), err::kTypeMismatch);
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(readFile(app.error(names(app.ctx.errorFolder()).at(0))), rewritten);
}

// The scans remember failing messages only while they are in the incoming
// folder: one taken away, one mended and imported, and one set aside are
// forgotten at once.
TEST(ReadFolder, FailingMessagesAreForgottenOnceGoneImportedOrSetAside) {
    ImportApp app;
    const std::string broken = fixture("broken_truncated.xml");
    const std::string removed = app.putMessage("removed.xml", broken);
    const std::string mended = app.putMessage("mended.xml", broken);
    app.putMessage("at_fault.xml", broken);
    EXPECT_FALSE(app.scan());
    EXPECT_EQ(app.failing.size(), 3u);

    ::unlink(removed.c_str());
    writeFile(mended, fixture("three_items.xml"));
    app.clock.advance(10);
    EXPECT_TRUE(app.scan());
    EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"at_fault.xml"});
    EXPECT_EQ(app.failing.size(), 1u);

    app.clock.advance(20);
    EXPECT_EQ(failingScan(app), errPrescriptionFile);
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(app.failing.size(), 0u);
}

namespace {

// Message A of three_items.xml, and B of the same size: another set, other
// products.
std::string messageB() {
    std::string b = withText(fixture("three_items.xml"), "PrescriptionSetId", "PS-4799");
    for (std::size_t at = b.find("<ProductId>"); at != std::string::npos; at = b.find("<ProductId>", at + 1))
        b[at + std::string("<ProductId>").size()] = '9';
    return b;
}

// Each entry's ID with its article number, sorted.
std::vector<std::string> idsWithVnr(const xml::Document& doc) {
    std::vector<std::string> out;
    for (const xml::Node& p : doc.selectAll("//Product"))
        out.push_back(field(p, "ID") + " " + field(p, "Vnr"));
    std::sort(out.begin(), out.end());
    return out;
}

void backdate(const std::string& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

}  // namespace

// The sender rewrites a message in place while the scan reads it: what the
// scan read is the new message's beginning and the old one's end. Nothing of
// that is merged; the message stays, and the next scan takes in the new one
// whole, once.
TEST(ReadFolder, AMessageWrittenIntoWhileItIsReadIsMergedOnlyWhole) {
    ImportApp app;
    const std::string a = fixture("three_items.xml"), b = messageB();
    ASSERT_EQ(a.size(), b.size());
    const std::string path = app.putMessage("m.xml", a);
    // Written a while ago, as a message waiting for the scan is.
    backdate(path);
    const std::size_t half = b.find("<PrescriptionItemDetails>");
    import::ScanMoments moments;
    moments.opened = [&](const std::string&) {
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).write(b.data(), std::streamsize(half));
    };
    EXPECT_FALSE(ReadFolder(app.ctx, app.failing, moments));
    EXPECT_FALSE(files::fileExists(app.data(kPnr + ".xml")));
    EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"m.xml"});
    EXPECT_EQ(app.failing.size(), 0u);

    writeInPlace(path, b);
    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_TRUE(names(app.ctx.errorFolder()).empty());
    EXPECT_EQ(idsWithVnr(app.patient(kPnr)),
              (std::vector<std::string>{"PS-4799_a 914928", "PS-4799_b 990462", "PS-4799_c 986103"}));
}

// What happens under a message's name after its merge, before it is taken
// out of the incoming folder: only the bytes read are deleted or set aside.
// Another message renamed over the name stays for the next scan; a change of
// the file's mode alone leaves the message the one read; a message renamed
// away by its sender, or taken in by another program, is passed over.
TEST(ReadFolder, OnlyTheBytesReadAreTakenOutOfTheIncomingFolder) {
    const std::string b = messageB();
    const std::vector<std::string> aIds = {"PS-4711_a", "PS-4711_b", "PS-4711_c"};
    const std::vector<std::string> bIds = {"PS-4799_a", "PS-4799_b", "PS-4799_c"};
    struct Case {
        const char* what;
        std::string pnrOfA;
        std::function<void(const std::string&)> meanwhile;
        std::vector<std::string> waiting;  // in the incoming folder after the scan
        bool setAside;                     // A in the Error folder
        std::vector<std::string> idsAfterTheNextScan;
    } cases[] = {
        {"another renamed over one with a number", kPnr, [&](const std::string& p) { renameOver(p, b); },
         {"m.xml"}, false, {"PS-4711_a", "PS-4711_b", "PS-4711_c", "PS-4799_a", "PS-4799_b", "PS-4799_c"}},
        {"another renamed over one without a number", "", [&](const std::string& p) { renameOver(p, b); },
         {"m.xml"}, false, bIds},
        {"its mode changed", kPnr, [](const std::string& p) { ::chmod(p.c_str(), 0600); }, {}, false, aIds},
        {"the mode of one without a number changed", "", [](const std::string& p) { ::chmod(p.c_str(), 0600); },
         {}, true, {}},
        {"renamed away by its sender", kPnr,
         [&](const std::string& p) { std::filesystem::rename(p, p.substr(0, p.size() - 5) + "n.xml"); }, {"n.xml"},
         false, aIds},
        {"taken in by another program", kPnr, [](const std::string& p) { ::unlink(p.c_str()); }, {}, false, aIds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportApp app;
        const std::string path = app.putMessage("m.xml", withText(fixture("three_items.xml"), "IdValue", c.pnrOfA));
        import::ScanMoments moments;
        moments.merged = c.meanwhile;
        EXPECT_EQ(test::errorOf([&] { ReadFolder(app.ctx, app.failing, moments); }), 0);
        EXPECT_EQ(names(app.ctx.inFolder()), c.waiting);
        if (c.waiting == std::vector<std::string>{"m.xml"}) {
            EXPECT_EQ(readFile(path), b);
        }
        const std::vector<std::string> setAside =
            c.setAside ? std::vector<std::string>{kStamp + "m.xml"} : std::vector<std::string>{};
        EXPECT_EQ(names(app.ctx.errorFolder()), setAside);

        EXPECT_EQ(test::errorOf([&] { app.scan(); }), 0);
        EXPECT_TRUE(names(app.ctx.inFolder()).empty());
        EXPECT_EQ(names(app.ctx.errorFolder()), setAside);
        if (!c.idsAfterTheNextScan.empty()) {
            EXPECT_EQ(sorted(productIds(app.patient(kPnr))), c.idsAfterTheNextScan);
        } else {
            EXPECT_FALSE(files::fileExists(app.data(kPnr + ".xml")));
        }
    }
}

// A message listed by the scan but gone when the scan comes to read it was
// renamed by its sender or taken in by another program: it is passed over
// without a word, and the scan goes on with the next.
TEST(ReadFolder, AMessageGoneWhenTheScanComesToItIsPassedOver) {
    ImportApp app;
    for (const char* name : {"one.xml", "two.xml", "three.xml"})
        app.putMessage(name, withText(fixture("three_items.xml"), "IdValue", name));
    const std::vector<files::FileEntry> listed = files::listFiles(app.ctx.inFolder());
    import::ScanMoments moments;
    moments.opened = [&](const std::string& path) {
        if (path == listed[0].path)
            std::filesystem::rename(listed[1].path, app.in("renamed.xml"));
    };
    EXPECT_EQ(test::errorOf([&] { EXPECT_TRUE(ReadFolder(app.ctx, app.failing, moments)); }), 0);
    EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{"renamed.xml"});
    EXPECT_TRUE(files::fileExists(app.data(listed[0].name + ".xml")));
    EXPECT_TRUE(files::fileExists(app.data(listed[2].name + ".xml")));
    EXPECT_FALSE(files::fileExists(app.data(listed[1].name + ".xml")));
    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(files::fileExists(app.data(listed[1].name + ".xml")));
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
}

// A message a killed program left under its own name for a message being
// taken out is taken in by the next scan; items merged already are passed
// over, and a failing one is set aside under the message's own name.
TEST(ReadFolder, AMessageLeftBehindByAKilledScanIsTakenIn) {
    ImportApp app;
    app.putMessage("m.xml", fixture("three_items.xml"));
    EXPECT_TRUE(app.scan());
    app.putMessage(".~1f-0~m.xml", fixture("three_items.xml"));
    app.putMessage(".~1f-1~b.xml", fixture("broken_truncated.xml"));
    EXPECT_EQ(failingScan(app), 0);
    EXPECT_EQ(names(app.ctx.inFolder()), std::vector<std::string>{".~1f-1~b.xml"});
    EXPECT_EQ(productIds(app.patient(kPnr)).size(), 3u);
    app.clock.advance(30);
    const std::string target = import::SetAsideName(app.ctx, "b.xml");
    EXPECT_EQ(failingScan(app), errPrescriptionFile);
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_TRUE(files::fileExists(target));
}

namespace {

// A message whose pages a sending system holds mapped and already written:
// its further stores land in the file without a change of the file's times,
// as the bytes of a write already under way when the scan looked at it.
class MappedMessage {
public:
    explicit MappedMessage(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR);
        struct stat st {};
        ::fstat(fd_, &st);
        size_ = static_cast<std::size_t>(st.st_size);
        bytes_ = static_cast<char*>(::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0));
        volatile char* page = bytes_;
        for (std::size_t at = 0; at < size_; at += 4096)
            page[at] = page[at];
    }
    ~MappedMessage() {
        ::munmap(bytes_, size_);
        ::close(fd_);
    }
    void put(const std::string& from, std::size_t begin, std::size_t end) {
        std::memcpy(bytes_ + begin, from.data() + begin, end - begin);
    }

private:
    int fd_ = -1;
    std::size_t size_ = 0;
    char* bytes_ = nullptr;
};

}  // namespace

// A rewrite in place under way when the scan looked at the message: its
// beginning lands before the read, its end during it, and the file's times
// say nothing. What the first read got differs from what a second one gets:
// nothing is merged, and the next scan takes in the new message whole.
TEST(ReadFolder, AWriteUnderWayWhenTheScanLookedIsSeenByASecondRead) {
    ImportApp app;
    const std::string a = fixture("three_items.xml"), b = messageB();
    const std::string path = app.putMessage("m.xml", a);
    MappedMessage sender(path);
    const std::size_t half = b.find("<PrescriptionItemDetails>");
    import::ScanMoments moments;
    moments.opened = [&](const std::string&) { sender.put(b, 0, half); };
    moments.read = [&](const std::string&) { sender.put(b, half, b.size()); };
    EXPECT_FALSE(ReadFolder(app.ctx, app.failing, moments));
    EXPECT_FALSE(files::fileExists(app.data(kPnr + ".xml")));
    EXPECT_EQ(readFile(path), b);

    EXPECT_TRUE(app.scan());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_EQ(idsWithVnr(app.patient(kPnr)),
              (std::vector<std::string>{"PS-4799_a 914928", "PS-4799_b 990462", "PS-4799_c 986103"}));
}
