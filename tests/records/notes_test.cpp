/*
 * Checks the record edits that change a patient file on disk: notes, the general info, the warning
 * flag, status history, and taking a product in or out. The NoteEdits fixture points the login
 * data path at a temporary directory and sets the signature. Each test writes a patient file with
 * write(), runs edits by personal number and product ID, and reads the file back through stored(),
 * plain() or column(). An edit reaches every Product sharing the RegNr of the given ID and stamps
 * it with the signature and the test clock. When an edit fails, the file's bytes stay untouched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/patient_file.h"
#include "patient_xml.h"
#include "records/history_grid.h"
#include "records/notes.h"
#include "test_app.h"

using namespace vistrel;
using test::historyXml;
using test::patientText;
using test::productXml;

namespace {

struct NoteEdits : ::testing::Test {
    // The edits locate the file under gDataPath by this number, which is why path is named after
    // it.
    static constexpr const char* kPnr = "191212121212";
    test::TestApp app;
    std::string path;

    NoteEdits() {
        app.ctx.login.gDataPath = app.dir.path() + "/";
        // Every By field an edit writes carries this signature.
        app.ctx.login.gSignature = "Dr Lind";
        path = app.dir.file("191212121212.xml");
    }

    void write(const std::string& products, const std::string& history = "",
               const std::map<std::string, std::string>& data = {}) {
        test::writePatient(path, patientText(products, history, data));
    }
    // Reads through the same loader the edits use, so the assertions see what a later edit would
    // see.
    xml::Document stored() const { return patient::LoadPatientFile(path); }
    // The raw text, for checks that must see what the loader would remove.
    std::string plain() const { return test::readPatient(path); }

    // One child of every product, in file order.
    std::vector<std::string> column(const char* name) const { return test::storedColumn(path, name); }

    // Moves the test clock on, so stamps written after it equal kLater instead of kNow.
    void later() { app.clock.set({2024, 3, 6, 9, 10, 11}); }
};

// The stamp the fixture's clock gives until later() is called.
const std::string kNow = "2024-03-05 14:05:33";
const std::string kLater = "2024-03-06 09:10:11";

// Three entries of medicine R1 (one taken out), one of R2.
std::string fourProducts() {
    // A carries a note, B has its own note, signer and warning, C is taken out, and D carries a
    // warning and a history flag. So an edit of R1 must reach A, C and D and leave B alone.
    return productXml({{"ID", "A"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", "gammal"}}) +
           productXml({{"ID", "B"}, {"RegNr", "R2"}, {"ExtendedMedicalInfo", "annan"},
                       {"ExtendedMedicalInfoBy", "Dr Ek"}, {"Allergic", "1"}}) +
           productXml({{"ID", "C"}, {"RegNr", "R1"}, {"Checked", "0"}}) +
           productXml({{"ID", "D"}, {"RegNr", "R1"}, {"Allergic", "1"}, {"AllergicHistory", "1"}});
}

}  // namespace

// ---- line breaks ----

TEST(NoteLines, EveryStoredLineBreakBecomesOneLineFeed) {
    // A CR LF pair, a lone CR and a lone LF each become one LF. In the last case the lone CR and
    // then the CR LF pair give two.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\nb", "a\nb"},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\r\n\r\nb\n", "a\n\nb\n"},
        {"\r\r\n", "\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(records::LinesForBox(c.stored), c.shown) << c.stored;
}

// SaveNote on A reaches every R1 entry, which is why reading C gives the same note. Both texts
// come back with the line feeds they were saved with, indent and empty lines kept.
TEST_F(NoteEdits, NoteAndGeneralInfoComeBackWithTheLinesTheyWereSavedWith) {
    write(fourProducts());
    const std::string note = "Rad ett\nrad två\n\n  indragen rad\n";
    const std::string info = "Överkänslig\nför jordnötter";
    records::SaveNote(app.ctx, kPnr, "A", note);
    records::SaveGeneralInfo(app.ctx, kPnr, info);
    const xml::Document doc = stored();
    EXPECT_EQ(records::ReadNotePanel(doc, "A", "x").note, note);
    EXPECT_EQ(records::ReadMedicalNote(app.ctx, kPnr, "C").note, note);
    EXPECT_EQ(records::LinesForBox(patient::PatientField(doc, "GeneralInfo").text()), info);
}

// The reason is stored whole, line feed included, and HistoryReasonText is the text the history
// grid shows and measures for row height.
TEST_F(NoteEdits, AReasonOfSeveralLinesIsStoredWithItsLinesAndCountedAsTheHistoryShowsIt) {
    write(fourProducts());
    const std::string reason = "Utslag\nefter två dagar";
    records::SaveAllergicHistory(app.ctx, kPnr, "A", {true, reason}, records::StatusWindow::Notes);
    const std::vector<xml::Node> entries = patient::HistoryEntries(stored(), "R1");
    ASSERT_EQ(entries.size(), 1u);
    const std::string back = entries[0].child("AllergicInfoHistory").text();
    EXPECT_EQ(back, reason);
    // The line feed is shown as two blanks: one character more.
    EXPECT_EQ(grid::HistoryReasonText(back), "Utslag  efter två dagar");
}

// ---- reading ----

TEST_F(NoteEdits, NotePanelOfAProduct) {
    write(productXml({{"ID", "A"}, {"PrescribedBy", "Dr Svensson"}, {"ExtendedMedicalInfo", "a\r\nb"},
                      {"ExtendedMedicalInfoBy", "Dr Ek"}, {"ExtendedMedicalInfoTimestamp", "2024-01-02 03:04:05"},
                      {"Allergic", "1"}, {"AllergicHistory", "1"}}) +
          productXml({{"ID", "B"}, {"Allergic", "0"}, {"AllergicHistory", "0"}}));
    const xml::Document doc = stored();
    // The caption combines the display name passed in with PrescribedBy read from the file, and
    // the note has its CR LF turned into LF.
    const records::NotePanel a = records::ReadNotePanel(doc, "A", "Alvedon Tablett 500 mg Bolaget AB");
    EXPECT_EQ(a.caption, "Notering för patient ang: Alvedon Tablett 500 mg Bolaget AB, ordinerat av: Dr Svensson");
    EXPECT_EQ(a.note, "a\nb");
    // allergic follows Allergic, and historyButton follows AllergicHistory.
    EXPECT_TRUE(a.allergic);
    EXPECT_TRUE(a.historyButton);
    EXPECT_EQ(a.changed, "Dr Ek - 2024-01-02 03:04:05");
    const records::NotePanel b = records::ReadNotePanel(doc, "B", "x");
    EXPECT_FALSE(b.allergic);
    EXPECT_FALSE(b.historyButton);
    // With signer and stamp both empty, the change line is just the separator.
    EXPECT_EQ(b.changed, " - ");
    // An ID that matches no product raises kObjectNotSet instead of giving an empty panel.
    EXPECT_EQ(test::errorOf([&] { records::ReadNotePanel(doc, "X", "x"); }), err::kObjectNotSet);
}

TEST_F(NoteEdits, MedicalNoteOfAProduct) {
    write(productXml({{"ID", "A"}, {"ProductName", "Alvedon"}, {"Form", "Tablett"}, {"Str", "500 mg"},
                      {"CompanyName", "Bolaget AB"}, {"PrescribedBy", "Dr Svensson"},
                      {"ExtendedMedicalInfo", "not"}, {"Allergic", "1"}}));
    // ReadMedicalNote opens the file itself by personal number and builds the product's name from
    // ProductName, Form, Str and CompanyName instead of taking it from the caller.
    const records::MedicalNote n = records::ReadMedicalNote(app.ctx, kPnr, "A");
    EXPECT_EQ(n.caption, "Notering om: Alvedon Tablett 500 mg Bolaget AB, ordinerat av: Dr Svensson");
    EXPECT_EQ(n.note, "not");
    EXPECT_TRUE(n.allergic);
    EXPECT_EQ(test::errorOf([&] { records::ReadMedicalNote(app.ctx, kPnr, "X"); }), err::kObjectNotSet);
}

// A right-to-left override in a name turns that name alone around, never
// the program's own text after it.
TEST_F(NoteEdits, NamesFromTheFileKeepTheirDirectionToThemselves) {
    // rlo, fsi and pdi hold the UTF-8 forms of the override and of the isolate marks that enclose
    // a name.
    const std::string rlo = "\xE2\x80\xAE", fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    const std::string stored = "&#x202E;";  // as a save keeps what the code page cannot hold
    write(productXml({{"ID", "A"}, {"PrescribedBy", stored + "Dr X"}, {"ExtendedMedicalInfoBy", stored + "Dr Y"},
                      {"CompanyName", stored + "AB"}}));
    // The display name passed in is wrapped, as are the names read from the file.
    const records::NotePanel panel = records::ReadNotePanel(this->stored(), "A", rlo + "Alvedon");
    EXPECT_EQ(panel.caption, "Notering för patient ang: " + fsi + rlo + "Alvedon" + pdi + ", ordinerat av: " + fsi +
                                 rlo + "Dr X" + pdi);
    // The empty stamp after the separator is not wrapped.
    EXPECT_EQ(panel.changed, fsi + rlo + "Dr Y" + pdi + " - ");
    // In the medicine caption only CompanyName, which holds the override, is wrapped; the other
    // name parts stay bare.
    EXPECT_EQ(records::ReadMedicalNote(app.ctx, kPnr, "A").caption, "Notering om: Alvedon Tablett 500 mg " + fsi + rlo + "AB" +
                                                               pdi + ", ordinerat av: " + fsi + rlo + "Dr X" + pdi);
}

// A flag ticks when it reads as the number 1: 01, 1 with blanks and 1,4 all tick, while 2 and -1
// do not. An empty or non-numeric text raises kTypeMismatch.
TEST(NoteFlags, AWarningFlagIsReadAsAWholeNumber) {
    const struct {
        const char* text;
        bool ticked;
    } cases[] = {{"1", true}, {"0", false}, {"01", true}, {" 1 ", true}, {"1,4", true}, {"2", false}, {"-1", false}};
    for (const auto& c : cases)
        EXPECT_EQ(records::FlagTicks(c.text), c.ticked) << c.text;
    for (const char* bad : {"", "ja"})
        EXPECT_EQ(test::errorOf([&] { records::FlagTicks(bad); }), err::kTypeMismatch) << bad;
}

// ---- saving ----

TEST_F(NoteEdits, GeneralInfoIsSavedWithItsStamp) {
    // PatientData starts with another signer's info, so the test can see that all three fields are
    // replaced.
    write(fourProducts(), "", {{"GeneralInfo", "gammal"}, {"GeneralInfoBy", "Dr Ek"}});
    later();
    // The returned stamp is the signer and time that the save also writes to the file.
    const patient::AuditStamp shown = records::SaveGeneralInfo(app.ctx, kPnr, "ny");
    EXPECT_EQ(shown.by, "Dr Lind");
    EXPECT_EQ(shown.time, kLater);
    const xml::Document doc = stored();
    EXPECT_EQ(patient::PatientField(doc, "GeneralInfo").text(), "ny");
    EXPECT_EQ(patient::PatientField(doc, "GeneralInfoBy").text(), "Dr Lind");
    EXPECT_EQ(patient::PatientField(doc, "GeneralInfoTimestamp").text(), kLater);
    // A general info save leaves the products untouched.
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"gammal", "annan", "", ""}));
}

TEST_F(NoteEdits, ANoteGoesToEveryEntryOfTheMedicineAndNoOther) {
    write(fourProducts());
    // Saving by C, a taken-out entry, still writes note, signer and stamp to A, C and D, the three
    // R1 entries. B keeps its own values, its empty stamp included.
    records::SaveNote(app.ctx, kPnr, "C", "ny not");
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"ny not", "annan", "ny not", "ny not"}));
    EXPECT_EQ(column("ExtendedMedicalInfoBy"), (std::vector<std::string>{"Dr Lind", "Dr Ek", "Dr Lind", "Dr Lind"}));
    EXPECT_EQ(column("ExtendedMedicalInfoTimestamp"), (std::vector<std::string>{kNow, "", kNow, kNow}));
    // The warning is not the note's business.
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"0", "1", "0", "1"}));
}

// With an empty RegNr no product is selected, not even A, yet a stamp is returned and the file is
// rewritten.
TEST_F(NoteEdits, ANoteOfAProductWithoutRegNrChangesNothingYetTheFileIsWritten) {
    write(productXml({{"ID", "A"}, {"RegNr", ""}, {"UnstructuredDosageAdmin", "1\tx"}}) +
          productXml({{"ID", "B"}, {"RegNr", ""}}));
    const patient::AuditStamp shown = records::SaveNote(app.ctx, kPnr, "A", "ny");
    EXPECT_EQ(shown.by, "Dr Lind");
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"", ""}));
    // Written anew: the TAB that every load removes is gone from the file.
    EXPECT_EQ(plain().find('\t'), std::string::npos);
}

TEST_F(NoteEdits, MedicalNoteOkWritesWarningAndNoteToTheMedicine) {
    write(fourProducts());
    for (bool allergic : {true, false}) {
        SCOPED_TRACE(allergic);
        // SaveMedicalNote sets Allergic to 1 or 0 from the box and writes the note and signer on
        // every R1 entry; the second pass turns the flag off again.
        records::SaveMedicalNote(app.ctx, kPnr, "A", allergic, "rad 1\nrad 2");
        const std::string flag = allergic ? "1" : "0";
        EXPECT_EQ(column("Allergic"), (std::vector<std::string>{flag, "1", flag, flag}));
        EXPECT_EQ(column("ExtendedMedicalInfo"),
                  (std::vector<std::string>{"rad 1\nrad 2", "annan", "rad 1\nrad 2", "rad 1\nrad 2"}));
        EXPECT_EQ(column("ExtendedMedicalInfoBy"), (std::vector<std::string>{"Dr Lind", "Dr Ek", "Dr Lind", "Dr Lind"}));
    }
    // An empty note with the box unticked still stamps the medicine.
    later();
    records::SaveMedicalNote(app.ctx, kPnr, "A", false, "");
    EXPECT_EQ(column("ExtendedMedicalInfoTimestamp"), (std::vector<std::string>{kLater, "", kLater, kLater}));
}

TEST_F(NoteEdits, DeletingClearsNoteAndWarningOfTheMedicineAndKeepsItsHistory) {
    write(fourProducts(), historyXml("R1", "1", "utslag"));
    // DeleteNote by D empties the note, sets Allergic to 0 and stamps the signer on every R1
    // entry, but leaves AllergicHistory and the history entries alone.
    records::DeleteNote(app.ctx, kPnr, "D");
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"", "annan", "", ""}));
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"0", "1", "0", "0"}));
    EXPECT_EQ(column("ExtendedMedicalInfoBy"), (std::vector<std::string>{"Dr Lind", "Dr Ek", "Dr Lind", "Dr Lind"}));
    EXPECT_EQ(column("AllergicHistory"), (std::vector<std::string>{"0", "0", "0", "1"}));
    EXPECT_EQ(patient::HistoryEntries(stored(), "R1").size(), 1u);
}

TEST_F(NoteEdits, DeletingForAProductWithoutRegNrClearsThatProductAlone) {
    write(productXml({{"ID", "A"}, {"RegNr", ""}, {"ExtendedMedicalInfo", "a"}, {"Allergic", "1"}}) +
          productXml({{"ID", "B"}, {"RegNr", ""}, {"ExtendedMedicalInfo", "b"}, {"Allergic", "1"}}));
    // With an empty RegNr, the delete works on the given product alone, unlike SaveNote, which
    // changes nothing in that case.
    records::DeleteNote(app.ctx, kPnr, "B");
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"1", "0"}));
}

// A damaged file: entry B of medicine R1 stands inside a field of entry A
// of the same medicine, with many elements around it (so that its memory
// is handed back when that field is written), and lacks fields of its own.
// An edit that writes the field on A first removes B; B must then be left
// alone: the edit ends as if B had never been in the group.
TEST_F(NoteEdits, AnEntryThatAnEarlierWriteRemovedIsLeftAlone) {
    std::string pad;
    for (int i = 0; i < 1500; ++i)
        pad += "<f/>";
    const std::string nested =
        productXml({{"ID", "B"}, {"RegNr", "R1"}}, {"ExtendedMedicalInfoBy", "AllergicHistory"});
    using Column = std::vector<std::string>;
    const struct {
        const char* field;  // of A, holding B
        std::function<void()> edit;
        const char* column;
        Column after;
    } cases[] = {
        {"ExtendedMedicalInfo", [&] { records::SaveNote(app.ctx, kPnr, "C", "ny"); }, "ExtendedMedicalInfo",
         {"ny", "ny"}},
        {"ExtendedMedicalInfo", [&] { records::DeleteNote(app.ctx, kPnr, "C"); }, "ExtendedMedicalInfo", {"", ""}},
        {"Allergic", [&] { records::DeleteNote(app.ctx, kPnr, "A"); }, "Allergic", {"0", "0"}},
        {"ExtendedMedicalInfo", [&] { records::SaveMedicalNote(app.ctx, kPnr, "C", true, "ny"); }, "Allergic",
         {"1", "1"}},
        {"Allergic", [&] { records::SaveMedicalNote(app.ctx, kPnr, "C", true, "ny"); }, "ExtendedMedicalInfo",
         {"ny", "ny"}},
        {"Allergic",
         [&] { records::SaveAllergicHistory(app.ctx, kPnr, "C", {true, "utslag"}, records::StatusWindow::Notes); },
         "AllergicHistory", {"1", "1"}},
        {"Allergic",
         [&] {
             records::SaveAllergicHistory(app.ctx, kPnr, "A", {false, ""}, records::StatusWindow::MedicineNote);
         },
         "Allergic", {"0", "0"}},
    };
    // Each case nests B in a different field of A and runs an edit that writes that field.
    // Afterwards only A and C remain, the pads are gone, and the edited column holds the two
    // values of A and C.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.column);
        write(productXml({{"ID", "A"}, {"RegNr", "R1"}, {c.field, pad + nested + pad}}) +
              productXml({{"ID", "C"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", "c"}, {"Allergic", "1"}}));
        // The edit must not raise an error when B disappears from under it.
        ASSERT_NO_THROW(c.edit());
        EXPECT_EQ(column("ID"), (Column{"A", "C"}));
        EXPECT_EQ(column(c.column), c.after);
        EXPECT_EQ(plain().find("<f"), std::string::npos);
    }
}

TEST_F(NoteEdits, AWriteThatFailsLeavesTheFileAsItWas) {
    // M belongs to R1 too and lacks ExtendedMedicalInfoBy and Allergic, so edits of the R1 group
    // and of M itself reach a missing child.
    const std::string damagedProduct = productXml({{"ID", "M"}, {"RegNr", "R1"}}, {"ExtendedMedicalInfoBy", "Allergic"});
    write(fourProducts() + damagedProduct);
    const std::string before = test::readFile(path);
    const struct {
        const char* name;
        std::function<void()> write;
    } writes[] = {
        {"note of an unknown product", [&] { records::SaveNote(app.ctx, kPnr, "X", "n"); }},
        {"note of a medicine with a damaged entry", [&] { records::SaveNote(app.ctx, kPnr, "A", "n"); }},
        {"delete of an unknown product", [&] { records::DeleteNote(app.ctx, kPnr, "X"); }},
        {"medicine note of an unknown product", [&] { records::SaveMedicalNote(app.ctx, kPnr, "X", true, "n"); }},
        {"status of an unknown product",
         [&] { records::SaveAllergicHistory(app.ctx, kPnr, "X", {true, "r"}, records::StatusWindow::Notes); }},
        {"status of a medicine with a damaged entry",
         [&] { records::SaveAllergicHistory(app.ctx, kPnr, "M", {true, "r"}, records::StatusWindow::Notes); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(test::errorOf(w.write), err::kObjectNotSet);
        // Each failing edit must leave the file byte for byte as it was.
        EXPECT_TRUE(test::readFile(path) == before);
    }
    // A patient file that cannot be parsed gives errPatientFile and is not rewritten.
    test::writePatient(path, "<Patient><PatientData>");
    const std::string damaged = test::readFile(path);
    EXPECT_EQ(test::errorOf([&] { records::SaveGeneralInfo(app.ctx, kPnr, "x"); }), errPatientFile);
    EXPECT_TRUE(test::readFile(path) == damaged);
}

// IDs and RegNrs holding both kinds of quote must still pick exactly their own products: A and B
// share the quoted RegNr and C does not.
TEST_F(NoteEdits, ValuesWithQuotesSelectTheirOwnProducts) {
    write(productXml({{"ID", "a\"b'c"}, {"RegNr", "R\"1'"}}) + productXml({{"ID", "B"}, {"RegNr", "R\"1'"}}) +
          productXml({{"ID", "C"}, {"RegNr", "R2"}}));
    records::SaveNote(app.ctx, kPnr, "a\"b'c", "n");
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"n", "n", ""}));
    records::SaveAllergicHistory(app.ctx, kPnr, "B", {true, ""}, records::StatusWindow::MedicineNote);
    EXPECT_EQ(patient::HistoryEntries(stored(), "R\"1'").size(), 1u);
}

// ---- the status change ----

TEST_F(NoteEdits, AHistoryEntryHoldsTheChangeWithItsStamp) {
    // The children come in this order: RegNr, the status as 0 or 1, the reason, the signer, then
    // the stamp from the test clock.
    const xml::Document entry = records::CreateAllergicHistoryNode(app.ctx, "R1", {false, "tål det"});
    EXPECT_EQ(entry.root().xml(),
              "<AllergicHistory><RegNr>R1</RegNr><AllergicStatusHistory>0</AllergicStatusHistory>"
              "<AllergicInfoHistory>tål det</AllergicInfoHistory><AllergicInfoByHistory>Dr Lind"
              "</AllergicInfoByHistory><AllergicInfoTimestampHistory>2024-03-05 14:05:33"
              "</AllergicInfoTimestampHistory></AllergicHistory>");
}

TEST_F(NoteEdits, AStatusChangeIsRecordedFirstInAHistoryThatEndsTheFile) {
    // History missing, last, or (in an older file) before MedicalList.
    const std::string older = historyXml("R1", "1", "äldre");
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"no History", patientText(fourProducts())},
        {"History last", patientText(fourProducts(), older)},
        {"History first", "<?xml version=\"1.0\"?><Patient><PatientData/><History>" + older +
                              "</History><MedicalList>" + fourProducts() + "</MedicalList></Patient>"},
    };
    // Whatever the starting layout, the file ends with exactly one History as the root's last
    // child, and the new entry comes first among R1's entries.
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        test::writePatient(path, f.text);
        // Counts the R1 entries already there, zero or one depending on the file.
        const std::size_t before = patient::HistoryEntries(stored(), "R1").size();
        records::SaveAllergicHistory(app.ctx, kPnr, "C", {false, ""}, records::StatusWindow::Notes);
        const xml::Document doc = stored();
        const std::vector<xml::Node> children = doc.root().children();
        EXPECT_EQ(children.back().name(), "History");
        EXPECT_EQ(patient::HistoryElements(doc).size(), 1u);
        const std::vector<xml::Node> entries = patient::HistoryEntries(doc, "R1");
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(entries[0].child("AllergicStatusHistory").text(), "0");
        EXPECT_EQ(entries[0].child("AllergicInfoHistory").text(), "");
        EXPECT_EQ(entries[0].child("AllergicInfoTimestampHistory").text(), kNow);
    }
}

TEST_F(NoteEdits, AStatusChangeGoesToTheWholeMedicine) {
    // Both windows set Allergic and AllergicHistory on every R1 entry, leave B untouched, and add
    // one entry signed with the fixture's signature.
    for (auto window : {records::StatusWindow::MedicineNote, records::StatusWindow::Notes}) {
        write(fourProducts());
        records::SaveAllergicHistory(app.ctx, kPnr, "A", {true, "utslag"}, window);
        EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"1", "1", "1", "1"}));
        EXPECT_EQ(column("AllergicHistory"), (std::vector<std::string>{"1", "0", "1", "1"}));
        // Notes and their stamps stay.
        EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"gammal", "annan", "", ""}));
        const std::vector<xml::Node> entries = patient::HistoryEntries(stored(), "R1");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].child("AllergicStatusHistory").text(), "1");
        EXPECT_EQ(entries[0].child("AllergicInfoHistory").text(), "utslag");
        EXPECT_EQ(entries[0].child("AllergicInfoByHistory").text(), "Dr Lind");
    }
}

TEST_F(NoteEdits, WithoutRegNrOnlyTheNotesWindowMarksTheProductsHistory) {
    const std::string products = productXml({{"ID", "A"}, {"RegNr", ""}, {"Allergic", "0"}}) +
                                 productXml({{"ID", "B"}, {"RegNr", ""}});
    const struct {
        records::StatusWindow window;
        std::vector<std::string> history;
    } cases[] = {
        {records::StatusWindow::MedicineNote, {"0", "0"}},
        {records::StatusWindow::Notes, {"1", "0"}},
    };
    // With an empty RegNr, Allergic is never set, and only the Notes window sets AllergicHistory,
    // on A alone. Both windows add one history entry with an empty RegNr.
    for (const auto& c : cases) {
        write(products);
        records::SaveAllergicHistory(app.ctx, kPnr, "A", {true, "r"}, c.window);
        EXPECT_EQ(column("AllergicHistory"), c.history);
        EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"0", "0"}));
        const std::vector<xml::Node> entries = patient::HistoryEntries(stored(), "");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].child("AllergicStatusHistory").text(), "1");
    }
}


// A click on the tick box: a current medicine goes out, any other comes
// in, each with its own pair of stamps; the other entries of the medicine
// stay as they were.
TEST_F(NoteEdits, TakingInOrOutStampsItsOwnPair) {
    // Checked is read as a number. A 1, written as 1 or 1.0, takes the product out: it sets 0 and
    // stamps TakenOut. Any other number puts it in: it sets 1 and stamps Inserted. Only A, the
    // clicked entry, changes; B, of the same RegNr, keeps its Checked.
    struct Case {
        std::string checked;
        std::string after;
        bool out;  // TakenOut stamped (else Inserted)
    };
    const std::vector<Case> cases = {
        {"1", "0", true}, {"1.0", "0", true}, {"0", "1", false}, {"2", "1", false}, {"-1", "1", false},
    };
    const std::string oldIn = "2024-01-02 10:00:00";
    const std::string oldOut = "2024-02-03 11:00:00";
    for (const Case& c : cases) {
        write(productXml({{"ID", "A"}, {"RegNr", "R1"}, {"Checked", c.checked}, {"InsertedBy", "Dr Ek"},
                          {"InsertedTimestamp", oldIn}, {"TakenOutBy", "Dr Berg"}, {"TakenOutTimestamp", oldOut}}) +
              productXml({{"ID", "B"}, {"RegNr", "R1"}, {"Checked", c.checked}}));
        records::TakeInOrOut(app.ctx, kPnr, "A");
        EXPECT_EQ(column("Checked"), (std::vector<std::string>{c.after, c.checked})) << c.checked;
        EXPECT_EQ(column("TakenOutBy")[0], c.out ? "Dr Lind" : "Dr Berg") << c.checked;
        EXPECT_EQ(column("TakenOutTimestamp")[0], c.out ? kNow : oldOut) << c.checked;
        EXPECT_EQ(column("InsertedBy")[0], c.out ? "Dr Ek" : "Dr Lind") << c.checked;
        EXPECT_EQ(column("InsertedTimestamp")[0], c.out ? oldIn : kNow) << c.checked;
        // The other entry of the medicine keeps its stamps.
        const std::map<std::string, std::string> untouched = {{"InsertedBy", "Dr Svensson"},
                                                              {"InsertedTimestamp", "2024-03-05 14:05"},
                                                              {"TakenOutBy", ""},
                                                              {"TakenOutTimestamp", ""}};
        for (const auto& [name, value] : untouched)
            EXPECT_EQ(column(name.c_str())[1], value) << c.checked << " " << name;
    }
}

TEST_F(NoteEdits, ATakeInOrOutThatFailsWritesNothing) {
    // Taking out needs TakenOutBy and putting in needs InsertedTimestamp, and a missing one raises
    // kObjectNotSet. A Checked that is not a number raises kTypeMismatch. None of these cases
    // writes the file.
    struct Case {
        const char* what;
        std::string products;
        std::string id;
        int error;
    };
    const std::vector<Case> cases = {
        {"unknown product", productXml({{"ID", "A"}}), "X", err::kObjectNotSet},
        {"no Checked", productXml({{"ID", "A"}}, {"Checked"}), "A", err::kObjectNotSet},
        {"Checked not a number", productXml({{"ID", "A"}, {"Checked", "ja"}}), "A", err::kTypeMismatch},
        {"no TakenOutBy", productXml({{"ID", "A"}}, {"TakenOutBy"}), "A", err::kObjectNotSet},
        {"no InsertedTimestamp", productXml({{"ID", "A"}, {"Checked", "0"}}, {"InsertedTimestamp"}), "A",
         err::kObjectNotSet},
    };
    for (const Case& c : cases) {
        write(c.products);
        const std::string before = test::readFile(path);
        EXPECT_EQ(test::errorOf([&] { records::TakeInOrOut(app.ctx, kPnr, c.id); }), c.error) << c.what;
        EXPECT_TRUE(test::readFile(path) == before) << c.what;
    }
    // An unknown personal number finds no file and raises kFileNotFound.
    EXPECT_EQ(test::errorOf([&] { records::TakeInOrOut(app.ctx, "191111111111", "A"); }), err::kFileNotFound);
}

// ---- a file nested far deeper than any real one ----

// Every edit of the windows where it replaces what a field holds nested
// 200,000 deep (which once ran out of stack): done as on any file, and the
// nesting that another entry holds is saved and read back whole.
TEST_F(NoteEdits, EveryEditWorksWhereAFieldIsNestedDeep) {
    const std::string deep = test::nested(test::kDeep, "x");
    using Fields = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        Fields product;  // of entry A, besides ID and RegNr
        Fields data;     // of PatientData
        std::function<void()> edit;
        const char* field;  // of entry A (or of PatientData when `data` is given)
        const char* after;
    };
    // Each case puts deep in the field its edit replaces, on A or in PatientData, while B always
    // holds deep in its note.
    const std::vector<Case> cases = {
        {"general info", {}, {{"GeneralInfo", deep}}, [&] { records::SaveGeneralInfo(app.ctx, kPnr, "ny"); },
         "GeneralInfo", "ny"},
        {"note", {{"ExtendedMedicalInfo", deep}}, {}, [&] { records::SaveNote(app.ctx, kPnr, "A", "ny"); },
         "ExtendedMedicalInfo", "ny"},
        {"note deleted", {{"ExtendedMedicalInfo", deep}}, {}, [&] { records::DeleteNote(app.ctx, kPnr, "A"); },
         "ExtendedMedicalInfo", ""},
        {"medicine note", {{"Allergic", deep}}, {},
         [&] { records::SaveMedicalNote(app.ctx, kPnr, "A", true, "ny"); }, "Allergic", "1"},
        {"status from the notes window", {{"AllergicHistory", deep}}, {},
         [&] {
             records::SaveAllergicHistory(app.ctx, kPnr, "A", {true, "skäl"}, records::StatusWindow::Notes);
         },
         "AllergicHistory", "1"},
        {"taken out", {{"TakenOutBy", deep}}, {}, [&] { records::TakeInOrOut(app.ctx, kPnr, "A"); }, "TakenOutBy",
         "Dr Lind"},
        {"put in", {{"Checked", "0"}, {"InsertedBy", deep}}, {}, [&] { records::TakeInOrOut(app.ctx, kPnr, "A"); },
         "InsertedBy", "Dr Lind"},
    };
    for (const Case& c : cases) {
        Fields a = c.product;
        a["ID"] = "A";
        a["RegNr"] = "R1";
        // B, of another RegNr, is never touched by the edit and must be written back with its deep
        // note whole.
        write(productXml(a) + productXml({{"ID", "B"}, {"RegNr", "R2"}, {"ExtendedMedicalInfo", deep}}), "", c.data);
        c.edit();
        const xml::Document doc = stored();
        // The field is read from PatientData when the case gives data fields, and otherwise from
        // product A.
        const xml::Node changed = c.data.empty() ? patient::ProductById(doc, "A").child(c.field)
                                                 : patient::PatientField(doc, c.field);
        const std::string field = c.field, after = c.after;
        // An empty value is expected as a self-closing element, anything else as plain text, with
        // nothing of the old nesting left.
        EXPECT_EQ(changed.xml(), after.empty() ? "<" + field + "/>" : "<" + field + ">" + after + "</" + field + ">")
            << c.what;
        EXPECT_EQ(patient::ProductById(doc, "B").child("ExtendedMedicalInfo").xml(),
                  "<ExtendedMedicalInfo>" + deep + "</ExtendedMedicalInfo>")
            << c.what;
    }
}
