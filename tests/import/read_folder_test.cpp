#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "core/errors.h"
#include "import/prescription.h"
#include "import/read_folder.h"
#include "import_support.h"

using namespace vistrel;
using namespace vistrel::test;
using import::ReadFolder;

namespace {

const std::string kPnr = "19121212-1212";
// The fixed clock of the test program: 2024-03-05 14:05:33.
const std::string kStamp = "2024-03-05_140533_";

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& f : files::listFiles(folder))
        out.push_back(f.name);
    std::sort(out.begin(), out.end());
    return out;
}

void makeReadOnly(const std::string& path, bool readOnly) {
    ::chmod(path.c_str(), readOnly ? 0444 : 0644);
}

int failingScan(ImportApp& app) {
    try {
        ReadFolder(app.ctx);
    } catch (const AppError& e) {
        return e.number();
    }
    ADD_FAILURE() << "the scan did not fail";
    return 0;
}

}  // namespace

TEST(ReadFolder, MessageFileNames) {
    for (const char* name : {"m.xml", "M.XML", "m.Xml", "mxml", "xml", "XmL", "a.b.xml", ".xml"})
        EXPECT_TRUE(import::IsMessageFileName(name)) << name;
    for (const char* name : {"m.xm", "m.xml.tmp", "m.txt", "ml", "", "m.xml ", "m.xsl"})
        EXPECT_FALSE(import::IsMessageFileName(name)) << name;
}

TEST(ReadFolder, SetAsideNameKeepsDateTimeAndNameDroppingColons) {
    ImportApp app;
    app.clock.set(DateTime{2008, 12, 1, 14, 5, 33});
    EXPECT_EQ(import::SetAsideName(app.ctx, "m.xml"), app.ctx.errorFolder() + "2008-12-01_140533_m.xml");
}

TEST(ReadFolder, EmptyFolderCreatesErrorFolderAndReturnsFalse) {
    ImportApp app;
    ASSERT_FALSE(files::folderExists(app.ctx.errorFolder()));
    EXPECT_FALSE(ReadFolder(app.ctx));
    EXPECT_TRUE(files::folderExists(app.ctx.errorFolder()));
    EXPECT_FALSE(ReadFolder(app.ctx));  // and an existing one is fine
}

TEST(ReadFolder, MissingInFolderFailsBeforeAnythingElse) {
    ImportApp app;
    ::rmdir(app.ctx.inFolder().c_str());
    try {
        ReadFolder(app.ctx);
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
    EXPECT_FALSE(ReadFolder(app.ctx));
    EXPECT_FALSE(ReadFolder(app.ctx));
    EXPECT_EQ(names(app.ctx.inFolder()), (std::vector<std::string>{"m.xml.part", "notes.txt"}));
    EXPECT_EQ(readFile(app.in("sub.xml/inner.xml")), good);
    EXPECT_TRUE(app.dataFiles().empty());
}

TEST(ReadFolder, ImportedMessageIsDeletedAndOneWithoutNumberSetAside) {
    ImportApp app;
    app.putMessage("a.XML", fixture("three_items.xml"));
    app.putMessage("b.xml", fixture("no_number.xml"));
    EXPECT_TRUE(ReadFolder(app.ctx));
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
    EXPECT_FALSE(ReadFolder(app.ctx));
    EXPECT_EQ(names(app.ctx.errorFolder()), std::vector<std::string>{kStamp + "b.xml"});
}

TEST(ReadFolder, SetAsideNameTakenAlreadyFailsAfterTheImport) {
    ImportApp app;
    files::createFolder(app.ctx.errorFolder());
    writeFile(app.error(kStamp + "b.xml"), "earlier");
    app.putMessage("b.xml", fixture("no_number.xml"));
    EXPECT_EQ(failingScan(app), err::kFileExists);
    EXPECT_EQ(readFile(app.error(kStamp + "b.xml")), "earlier");
    EXPECT_TRUE(files::fileExists(app.in("b.xml")));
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
    EXPECT_TRUE(ReadFolder(app.ctx));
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
    writePatientXml(app.data(kPnr + ".xml"),
                    patientXml(kPnr, productXml("PS-4711_b", "12150", "1", "min anteckning", "1")));
    app.putMessage("m.xml", fixture("three_items.xml"));
    EXPECT_TRUE(ReadFolder(app.ctx));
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
    // Three messages for three patients; the listing decides which is visited first.
    app.putMessage("one.xml", withText(fixture("three_items.xml"), "IdValue", "111"));
    app.putMessage("two.xml", fixture("broken_truncated.xml"));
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
    EXPECT_EQ(ReadFolder(app.ctx), broken + 1 != order.end());
    EXPECT_TRUE(names(app.ctx.inFolder()).empty());
    EXPECT_TRUE(files::fileExists(app.data("111.xml")));
    EXPECT_TRUE(files::fileExists(app.data("333.xml")));
}

TEST(ReadFolder, FailingImportLeavesThePatientFileAndSetsTheMessageAside) {
    ImportApp app;
    const std::string path = app.data(kPnr + ".xml");
    writePatientXml(path, patientXml(kPnr, productXml("x", "8044", "1", "", "")));  // empty Allergic
    const std::string before = readFile(path);
    app.putMessage("m.xml", fixture("three_items.xml"));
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
        EXPECT_FALSE(ReadFolder(app.ctx));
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
