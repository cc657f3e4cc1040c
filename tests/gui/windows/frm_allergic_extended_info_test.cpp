/*
 * Tests frmAllergicExtendedInfo, the modal dialog that asks for the reason behind a change of a
 * medicine's allergy-warning status. The parameterised ReasonDialog fixture reaches it by four
 * roads: from the notes window or from the medicine note window, either by clicking the warning
 * box or by deleting a flagged note. test::PatientWindows::answerReason decides in advance what
 * the dialog will be told, and the tests then read back the stored patient file. OK must add a new
 * History entry at the front, keep the History element last in the file and update every product
 * that shares the RegNr. Avbryt must leave the file byte for byte as written.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>

#include "gui/windows/frm_allergic_extended_info.h"
#include "gui/windows/frm_medical_note.h"
#include "patient_windows.h"

using namespace vistrel;
using test::historyXml;
using test::kPnr;
using test::productXml;

namespace {

// A1 and A0 are one medicine (R1) without warning; B1 (R2) has a note and
// a warning. The file may have a History, after its MedicalList or before
// it, where a change of an older program may have left it.
enum class History { None, Last, First };

// Always the same three products. History::None leaves out the History element entirely. First
// puts it before MedicalList and Last puts it after, and each form holds one older entry for R1
// and one for R2.
std::string fileText(History place) {
    const std::string list = "<MedicalList>" +
                             productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", "Tas med mat"}}) +
                             productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ExtendedMedicalInfo", "Astma"},
                                         {"Allergic", "1"}}) +
                             productXml({{"ID", "A0"}, {"RegNr", "R1"}, {"Checked", "0"}}) + "</MedicalList>";
    const std::string history = place == History::None ? ""
        : "<History>" + historyXml("R1", "0", "äldre") + historyXml("R2", "1", "äldre") + "</History>";
    return "<?xml version=\"1.0\"?><Patient><PatientData><FamilyName>Andersson</FamilyName>"
           "<FirstGivenName>Åsa</FirstGivenName><Pnr>" + kPnr + "</Pnr><StreetName/><PostalCode/><City/>"
           "<GeneralInfo/><GeneralInfoBy/><GeneralInfoTimestamp/></PatientData>" +
           (place == History::First ? history + list : list + history) + "</Patient>";
}

// Who opens the dialog, and for what.
struct Road {
    // PrintTo prints only this field, so it names each instantiated test case.
    const char* name;
    const char* from;  // "ExtInfo" the notes window, "ShowPat" the medicine note window
    bool deleting;     // the delete button; otherwise a click on the warning box
    // Where the pre-written file places its History element.
    History history;
    // The text typed into the dialog. Line feeds in it must survive into the stored entry.
    const char* reason;
    // What "OK" stores.
    const char* regNr;
    // Expected AllergicStatusHistory of the new entry: "1" when the warning is ticked on R1, "0"
    // when B1's flagged note is deleted.
    const char* status;
    // The new status is written to every product of the changed RegNr. Ticking R1 turns A1 and A0
    // to "1", and deleting R2's note turns B1 to "0".
    std::vector<std::string> allergic;  // A1, B1, A0
    // Only a deletion empties a note, and only B1's.
    std::vector<std::string> notes;
    bool noteWindowStays;  // the medicine note window, after "OK"
};

// gtest calls this overload to print a Road parameter, which gives readable case names.
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

// Ticking always acts on A1 (R1), and deleting always acts on B1 (R2), the product that carries
// both a note and a warning.
const Road kRoads[] = {
    {"notes window, warning set", "ExtInfo", false, History::None, "", "R1", "1", {"1", "1", "1"},
     {"Tas med mat", "Astma", ""}, false},
    {"notes window, flagged note deleted", "ExtInfo", true, History::Last, "Fel\nläkemedel", "R2", "0", {"0", "0", "0"},
     {"Tas med mat", "", ""}, false},
    {"medicine note, warning set", "ShowPat", false, History::First, "Utslag efter\ntvå dagar", "R1", "1", {"1", "1", "1"},
     {"Tas med mat", "Astma", ""}, true},
    {"medicine note, flagged note deleted", "ShowPat", true, History::None, "", "R2", "0", {"0", "0", "0"},
     {"Tas med mat", "", ""}, false},
};

// The QPointers turn null once their window is destroyed, which lets the tests see whether a
// window outlived the dialog.
struct ReasonDialog : test::PatientWindows, ::testing::WithParamInterface<Road> {
    QPointer<frmMedicalNote> noteWindow;
    QPointer<frmExtendedInfo> notesWindow;

    // Opens the road's window on its medicine and presses what opens the
    // dialog; the dialog is answered as answerReason was told.
    void take(const Road& r) {
        // The file is written before any window opens, so each window reads this road's content.
        test::writePatient(path(), fileText(r.history));
        const bool flagged = std::string(r.regNr) == "R2";
        if (std::string(r.from) == "ExtInfo") {
            frmExtendedInfo& n = openNotes();
            notesWindow = &n;
            // In the notes list A1 is row 1 and is already chosen on opening, so only B1 needs a
            // press on row 2.
            if (flagged)
                press(*n.FlexGridCtl, 2, 3);
            (r.deleting ? static_cast<QAbstractButton*>(n.cmdDeleteNote) : n.chkAllergic)->click();
        } else {
            openPatient();
            frmMedicalNote& n = hub->medicalNote();
            noteWindow = &n;
            // The medicine note window is loaded directly by product ID.
            n.ReadPatientFile(flagged ? "B1" : "A1", kPnr);
            (r.deleting ? static_cast<QAbstractButton*>(n.cmdDelete) : n.chkAllergic)->click();
        }
        flush();
    }
    // Only one of the two QPointers is set by take(), so whichever window the road opened answers.
    QCheckBox* box() const { return notesWindow ? notesWindow->chkAllergic : noteWindow->chkAllergic; }
    std::string noteBox() const {
        return (notesWindow ? notesWindow->Text2 : noteWindow->txtExtendedMedicalInfo)->toPlainText().toStdString();
    }
};

}  // namespace

// The dialog's OK closes it, and the new entry must be found before the older one in the History.
TEST_P(ReasonDialog, OkRecordsTheChangeFirstInAHistoryThatEndsTheFile) {
    const Road& r = GetParam();
    answerReason(r.reason);
    take(r);
    ASSERT_TRUE(reasonDialogSeen);
    EXPECT_FALSE(reasonDialogStayed);
    // The hub's dialog state records whether the change came from a deletion.
    EXPECT_EQ(hub->allergicDialogState().Delete, r.deleting);

    const xml::Document doc = stored();
    // Even with History::First, the stored file ends with its History element.
    EXPECT_EQ(doc.root().children().back().name(), "History");
    const std::vector<xml::Node> entries = patient::HistoryEntries(doc, r.regNr);
    // The file already held one entry per RegNr when it had a History, so there is one more entry
    // than before.
    ASSERT_EQ(entries.size(), r.history == History::None ? 1u : 2u);
    const xml::Node& entry = entries[0];
    EXPECT_EQ(entry.child("AllergicStatusHistory").text(), r.status);
    EXPECT_EQ(entry.child("AllergicInfoHistory").text(), r.reason);
    EXPECT_EQ(entry.child("AllergicInfoByHistory").text(), "Dr Lind");
    EXPECT_EQ(entry.child("AllergicInfoTimestampHistory").text(), "2024-03-05 14:05:33");
    EXPECT_EQ(column("Allergic"), r.allergic);
    EXPECT_EQ(column("ExtendedMedicalInfo"), r.notes);
    const std::string group = r.regNr;
    // AllergicHistory becomes "1" on every product of the changed RegNr, which covers A1 and A0
    // for R1 and B1 for R2. The other products keep "0".
    EXPECT_EQ(column("AllergicHistory"), (std::vector<std::string>{group == "R1" ? "1" : "0",
                                                                   group == "R2" ? "1" : "0",
                                                                   group == "R1" ? "1" : "0"}));
    // The medicine note window survives only when its warning box is ticked. Deleting its note
    // closes it.
    EXPECT_EQ(!noteWindow.isNull(), r.noteWindowStays);
    // Deleting asks one yes/no question before the dialog opens. Ticking asks none.
    EXPECT_TRUE(app.boxes.shown.size() == (r.deleting ? 1u : 0u));
}

TEST_P(ReasonDialog, AvbrytWritesNothingAndLeavesTheWindowAsBefore) {
    const Road& r = GetParam();
    answerReason("ångrar mig", false);
    take(r);
    ASSERT_TRUE(reasonDialogSeen);
    // Writing the original text through the same writer gives a byte-exact reference, so the
    // comparison checks for no change at all and is not thrown off by the writer's formatting.
    test::writePatient(app.dir.file("as-written"), fileText(r.history));
    EXPECT_TRUE(test::readFile(path()) == test::readFile(app.dir.file("as-written")));
    // Only the entry the file already had, or none.
    EXPECT_EQ(patient::HistoryEntries(stored(), r.regNr).size(), r.history == History::None ? 0u : 1u);
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"Tas med mat", "Astma", ""}));
    // The box shows the status as stored, the note box the note.
    EXPECT_EQ(box()->isChecked(), std::string(r.regNr) == "R2");
    EXPECT_EQ(noteBox(), std::string(r.regNr) == "R2" ? "Astma" : "Tas med mat");
    // On the ShowPat roads the window survives Avbryt, even when the road was a deletion.
    EXPECT_EQ(!noteWindow.isNull(), std::string(r.from) == "ShowPat");
}

INSTANTIATE_TEST_SUITE_P(FourRoads, ReasonDialog, ::testing::ValuesIn(kRoads));

struct ReasonDialogAlone : test::PatientWindows {};

// Neither Escape nor close() may hide the dialog. Only its buttons can.
TEST_F(ReasonDialogAlone, OnlyItsButtonsCloseIt) {
    write(productXml({{"ID", "A1"}}));
    const std::string before = test::readFile(path());
    bool seen = false;
    // The hook runs the checks while ShowModal is blocking, and clicking OK inside it ends that
    // modal loop.
    test::whenModalOpens([&](QWidget* w) {
        auto* d = qobject_cast<frmAllergicExtendedInfo*>(w);
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Vistrel"));
        // The title bar has no close button.
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(d->Frame1->title(), QStringLiteral("Anledning till förändring av status för överkänslighet"));
        EXPECT_EQ(d->cmdSave->text(), QStringLiteral("OK"));
        EXPECT_EQ(d->cmdCancel->text(), QStringLiteral("Avbryt"));
        // Avbryt sits to the left of OK.
        EXPECT_LT(d->cmdCancel->x(), d->cmdSave->x());
        QTest::keyClick(d, Qt::Key_Escape);
        d->close();
        EXPECT_TRUE(d->isVisible());
        d->cmdSave->click();
        EXPECT_FALSE(d->isVisible());
    });
    // Nothing to record: "OK" only closes.
    EXPECT_EQ(hub->allergicExtendedInfo().ShowModal({}), std::optional<std::string>(""));
    EXPECT_TRUE(seen);
    // The file is unchanged and no message box was shown.
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_TRUE(app.boxes.shown.empty());
}
