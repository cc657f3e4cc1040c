#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/patient_edit.h"
#include "core/patient_file.h"
#include "core/patient_files.h"
#include "patient_xml.h"
#include "platform/error.h"
#include "test_app.h"

using namespace vistrel;
namespace pf = vistrel::patient;

namespace {

constexpr const char* kPnr = "191212121212";

std::string field(const xml::Document& doc, const char* name) {
    return pf::PatientField(doc, name).text();
}

struct Gateway : ::testing::Test {
    test::TestApp app;
    std::string path;

    Gateway() {
        app.ctx.login.gDataPath = app.dir.path() + "/";
        path = app.dir.file(std::string(kPnr) + ".xml");
        test::writePatient(path, test::patientText(""));
    }
    pf::PatientFiles files() { return pf::PatientFiles(app.ctx); }
    // A change that raises after its first edit; the error it raised.
    int failHalfway() {
        return test::errorOf([&] {
            files().change(kPnr, [](xml::Document& doc) {
                pf::PatientField(doc, "GeneralInfo").setText("halvvägs");
                raisePlatform(err::kObjectNotSet);
            });
        });
    }
};

TEST_F(Gateway, FindsTheFileByNumberAndRaisesTheErrorAskedForAMissingOne) {
    EXPECT_EQ(files().find(kPnr), path);
    EXPECT_EQ(files().pathOf("191111111111"), app.dir.file("191111111111.xml"));

    using Missing = pf::IfMissing;
    struct Case {
        const char* what;
        std::function<void()> call;
        int error;
    };
    const pf::PatientFiles f = files();
    const std::string none = "191111111111";
    const std::vector<Case> cases = {
        {"find", [&] { f.find(none); }, err::kFileNotFound},
        {"find for a patient window", [&] { f.find(none, Missing::PatientFileMissing); }, errPatientFileMissing},
        {"load", [&] { f.load(none); }, err::kFileNotFound},
        {"load for a patient window", [&] { f.load(none, Missing::PatientFileMissing); }, errPatientFileMissing},
        {"own load", [&] { f.loadOwn(none); }, err::kFileNotFound},
        {"own load for a patient window", [&] { f.loadOwn(none, Missing::PatientFileMissing); },
         errPatientFileMissing},
        {"change", [&] { f.change(none, [](xml::Document&) {}); }, err::kFileNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::errorOf(c.call), c.error) << c.what;
    EXPECT_FALSE(std::filesystem::exists(f.pathOf(none))) << "a change never makes a missing file";

    // A damaged file stays errPatientFile either way.
    test::writePatient(path, "<Patient><PatientData>");
    EXPECT_EQ(test::errorOf([&] { f.load(kPnr, Missing::PatientFileMissing); }), errPatientFile);
}

TEST_F(Gateway, EveryReaderSharesOneDocumentPerVersionOfTheFile) {
    const pf::SharedDocument first = files().load(kPnr);
    EXPECT_EQ(field(*first, "Pnr"), kPnr);
    EXPECT_EQ(files().load(kPnr), first) << "no new parse while the file is unchanged";

    test::writePatient(path, test::patientText("", "", {{"Pnr", "ny"}}));
    const pf::SharedDocument second = files().load(kPnr);
    EXPECT_NE(second, first);
    EXPECT_EQ(field(*second, "Pnr"), "ny");
    // A window still holding the old version reads it undisturbed.
    EXPECT_EQ(field(*first, "Pnr"), kPnr);
}

// After a change the next load gives exactly what a parse of the file
// gives, whatever the user typed.
TEST_F(Gateway, AfterAChangeTheNextLoadGivesWhatTheFileHolds) {
    const std::vector<std::string> texts = {
        "ny text", "a\tb", "rad 1\r\nrad 2", "a\rb", "a\nb", " ", "→ över € gränsen", "",
    };
    for (const std::string& text : texts) {
        files().load(kPnr);
        files().change(kPnr, [&](xml::Document& doc) { pf::PatientField(doc, "GeneralInfo").setText(text); });
        const pf::SharedDocument after = files().load(kPnr);
        EXPECT_EQ(after->xml(), pf::LoadPatientFile(path).xml()) << text;
        EXPECT_EQ(field(*after, "GeneralInfo"), pf::StoredText(text)) << text;
    }
}

TEST_F(Gateway, AFailedChangeLeavesTheLoadOnTheFile) {
    const pf::SharedDocument before = files().load(kPnr);
    const std::string bytes = test::readFile(path);
    EXPECT_EQ(failHalfway(), err::kObjectNotSet);
    EXPECT_TRUE(test::readFile(path) == bytes);
    EXPECT_EQ(files().load(kPnr)->xml(), before->xml());
    EXPECT_EQ(field(*files().load(kPnr), "GeneralInfo"), "");
    EXPECT_EQ(field(*before, "GeneralInfo"), "") << "a document a window holds is never edited";
}

// A change edits the kept document instead of parsing the file, but only
// while the file, seen under its lock, is still the version it stands for.
TEST_F(Gateway, AChangeStartsFromTheKeptDocumentOnlyWhileTheFileIsThatVersion) {
    auto setInfo = [](const std::string& text) {
        return [text](xml::Document& doc) { pf::PatientField(doc, "GeneralInfo").setText(text); };
    };
    auto docNamed = [](const std::string& family) {
        xml::Document doc = pf::NewPatientXML();
        pf::PatientField(doc, "FamilyName").setText(family);
        return doc;
    };
    // A different document handed in for the file's version shows that no
    // parse ran; one for an older version is not used.
    const files::FileStamp now = *files::stampOf(path);
    pf::ChangePatientFile(path, setInfo("ett"), pf::VersionedDocument{docNamed("Given"), now});
    xml::Document saved = pf::LoadPatientFile(path);
    EXPECT_EQ(field(saved, "FamilyName"), "Given");
    EXPECT_EQ(field(saved, "GeneralInfo"), "ett");
    pf::ChangePatientFile(path, setInfo("två"), pf::VersionedDocument{docNamed("Gammal"), now});
    saved = pf::LoadPatientFile(path);
    EXPECT_EQ(field(saved, "FamilyName"), "Given");
    EXPECT_EQ(field(saved, "GeneralInfo"), "två");

    // Another program's save after the window's load is never lost.
    files().load(kPnr);
    test::writePatient(path, test::patientText("", "", {{"FamilyName", "Utifrån"}}));
    files().change(kPnr, setInfo("tre"));
    saved = pf::LoadPatientFile(path);
    EXPECT_EQ(field(saved, "FamilyName"), "Utifrån");
    EXPECT_EQ(field(saved, "GeneralInfo"), "tre");
    EXPECT_EQ(files().load(kPnr)->xml(), saved.xml());

    // A document a window holds is never edited, though the change succeeds.
    const pf::SharedDocument held = files().load(kPnr);
    files().change(kPnr, setInfo("fyra"));
    EXPECT_EQ(field(*held, "GeneralInfo"), "tre");
    EXPECT_EQ(field(*files().load(kPnr), "GeneralInfo"), "fyra");

    // A change that fails halfway on the kept document leaves nothing of
    // it: the next load gives the file.
    files().load(kPnr);
    const std::string bytes = test::readFile(path);
    EXPECT_EQ(failHalfway(), err::kObjectNotSet);
    EXPECT_TRUE(test::readFile(path) == bytes);
    EXPECT_EQ(field(*files().load(kPnr), "GeneralInfo"), "fyra");
}

// Another program rewrites the file in place, `from` replaced by `to` (as
// many characters), and puts the modification time back, as a restore from
// a backup does. Repeated until the change time has moved on from the last
// write's, as it has for any rewrite but one within the same clock tick.
void restoreInPlace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = test::readPatient(path);
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), to);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (int tries = 0; tries < 2000; ++tries) {
        test::writePatient(path, text);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(Gateway, ARewriteInPlaceWithTheOldTimeIsSeenByTheNextReadAndTheNextChange) {
    EXPECT_EQ(field(*files().load(kPnr), "FamilyName"), "Andersson");
    restoreInPlace(path, "Andersson", "Backupson");
    EXPECT_EQ(field(*files().load(kPnr), "FamilyName"), "Backupson");

    // The document a change saved is kept; the rewrite survives the next change.
    files().change(kPnr, [](xml::Document& doc) { pf::PatientField(doc, "GeneralInfo").setText("ett"); });
    restoreInPlace(path, "Backupson", "Återställ");
    EXPECT_EQ(field(*files().load(kPnr), "FamilyName"), "Återställ");
    restoreInPlace(path, "Återställ", "Nyssonson");
    files().change(kPnr, [](xml::Document& doc) { pf::PatientField(doc, "GeneralInfo").setText("två"); });
    const xml::Document saved = pf::LoadPatientFile(path);
    EXPECT_EQ(field(saved, "FamilyName"), "Nyssonson");
    EXPECT_EQ(field(saved, "GeneralInfo"), "två");
}

// A document kept after a save stands for the version the save made: the
// next load gives it without reading the file.
TEST(LoadedPatientFile, AKeptSaveStandsForItsVersionOnlyWhenALoadGivesItBack) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    auto docWithPnr = [](const std::string& pnr) {
        xml::Document doc;
        EXPECT_TRUE(doc.loadXml("<Patient><PatientData><Pnr>" + pnr + "</Pnr></PatientData></Patient>"));
        return doc;
    };
    pf::LoadedPatientFile loaded;
    const pf::SavedVersion saved = pf::SavePatientFile(docWithPnr("på disk"), path);
    ASSERT_TRUE(saved.loadsAsSaved);
    // A different document kept for that version shows that no parse ran.
    loaded.keep(path, saved, docWithPnr("kept"));
    EXPECT_EQ(field(*loaded.load(path), "Pnr"), "kept");

    loaded.keep(path, {saved.stamp, false}, docWithPnr("kept"));
    EXPECT_EQ(field(*loaded.load(path), "Pnr"), "på disk");

    // A save another program wrote over at once stands for no version.
    loaded.keep(path, {std::nullopt, true}, docWithPnr("kept"));
    EXPECT_FALSE(loaded.holds());
    EXPECT_EQ(field(*loaded.load(path), "Pnr"), "på disk");

    loaded.keep(path, saved, docWithPnr("kept"));
    test::writePatient(path, "<Patient><PatientData><Pnr>utifrån</Pnr></PatientData></Patient>");
    EXPECT_EQ(field(*loaded.load(path), "Pnr"), "utifrån");
}

TEST(SavePatientFile, SaysWhetherALoadGivesTheDocumentBack) {
    test::TempDir dir;
    const std::string path = dir.file("p.xml");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"vanlig text", true}, {"rad 1\nrad 2", true}, {"€ →", true},
        {"a\tb", false},       {"rad 1\r\nrad 2", false}, {"a\rb", false},
    };
    for (const auto& [text, back] : cases) {
        xml::Document doc = pf::NewPatientXML();
        pf::PatientField(doc, "GeneralInfo").setText(text);
        const pf::SavedVersion saved = pf::SavePatientFile(doc, path);
        EXPECT_EQ(saved.loadsAsSaved, back) << text;
        EXPECT_EQ(saved.stamp, files::stampOf(path)) << text;
        EXPECT_EQ(pf::LoadPatientFile(path).xml() == doc.xml(), back) << text;
    }
}

}  // namespace
