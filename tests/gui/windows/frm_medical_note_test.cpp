/*
 * Drives the medicine note window end to end against a patient file that the fixture writes. The
 * window is opened either directly through the hub or by pressing a tick box in the patient
 * window, and each test then reads back file columns and the message boxes shown. Saving or
 * deleting a note applies to every entry that shares the product's RegNr. A change to the warning
 * passes through a reason dialog and adds a history entry. Several tests damage the file after
 * loading, to show that a failed write leaves the file as it was and opens Escape as the way out
 * of the modal window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "gui/windows/frm_medical_note.h"
#include "patient_windows.h"
#include "records/medicine_grids.h"

using namespace vistrel;
using test::kPnr;
using test::productXml;

namespace {

// A1 and A0 are two prescriptions of one medicine (R1); B1 carries a warning.
std::string products() {
    return productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ProductName", "Alvedon"},
                       {"ExtendedMedicalInfo", "Rad 1\nRad 2"}}) +
           productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ProductName", "Bricanyl"},
                       {"ExtendedMedicalInfo", "Hjärtklappning"}, {"Allergic", "1"}}) +
           productXml({{"ID", "A0"}, {"RegNr", "R1"}, {"ProductName", "Alvedon"}, {"Checked", "0"}});
}

// Fixture over the shared patient-window setup; its constructor writes the three entries of
// products(), so every test starts from the same file.
struct MedicineNote : test::PatientWindows {
    MedicineNote() { write(products()); }

    // The note window on a product, as the patient window loads it before
    // showing it.
    frmMedicalNote& note(const std::string& id) {
        openPatient();
        frmMedicalNote& n = hub->medicalNote();
        // Loads the entry with this ID, for patient kPnr, into the hub's note window; the tests
        // then click its buttons without showing it modally.
        n.ReadPatientFile(id, kPnr);
        return n;
    }
    // True once the window object is gone and the hub holds no note window, checked after flush().
    // A null pointer passed in is always null, so then only the hub's answer counts.
    bool closed(const QPointer<frmMedicalNote>& n) {
        flush();
        return n.isNull() && !hub->medicalNoteExists();
    }
};

}  // namespace

TEST_F(MedicineNote, OkOnAProductWithoutRegNrChangesNoProductAndCloses) {
    // C1 has an empty RegNr, so it shares its medicine with no other entry.
    write(products() + productXml({{"ID", "C1"}, {"RegNr", ""}, {"ProductName", "Citodon"},
                                   {"ExtendedMedicalInfo", "gammal"}}));
    frmMedicalNote& n = note("C1");
    QPointer<frmMedicalNote> window(&n);
    n.txtExtendedMedicalInfo->setPlainText(QStringLiteral("ny"));
    // Both columns are captured after the text is edited but before OK, so equal columns
    // afterwards show that OK wrote to no entry.
    const std::vector<std::string> notes = column("ExtendedMedicalInfo");
    const std::vector<std::string> by = column("ExtendedMedicalInfoBy");
    n.cmdSave->click();
    EXPECT_TRUE(app.boxes.shown.empty());
    EXPECT_EQ(column("ExtendedMedicalInfo"), notes);
    EXPECT_EQ(column("ExtendedMedicalInfoBy"), by);
    EXPECT_TRUE(closed(window));
}

TEST_F(MedicineNote, TakingAMedicineOutOpensItsNoteModal) {
    frmShowPatient& patient = openPatient();
    bool seen = false;
    // The note window runs modally inside the press, so every check on it happens in this
    // callback; cmdSave lets the press return.
    test::whenModalOpens([&](QWidget* w) {
        auto* n = qobject_cast<frmMedicalNote*>(w);
        ASSERT_NE(n, nullptr);
        seen = true;
        EXPECT_EQ(n->windowTitle(), QStringLiteral("Vistrel"));
        // Without a close box, only the window's own buttons can end it.
        EXPECT_FALSE(n->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(n->Frame1->title(),
                  QStringLiteral("Notering om: Alvedon Tablett 500 mg Bolaget AB, ordinerat av: Dr Svensson"));
        EXPECT_EQ(n->txtExtendedMedicalInfo->toPlainText(), QStringLiteral("Rad 1\nRad 2"));
        EXPECT_FALSE(n->chkAllergic->isChecked());
        EXPECT_FALSE(n->lblEscape->isVisible());
        // Behind it the medicine is selected among those taken out.
        EXPECT_EQ(patient.FlexGrid.Row(), 2);
        EXPECT_EQ(patient.FlexGrid.TextMatrix(2, grid::medication::kIdCol), "A1");
        n->txtExtendedMedicalInfo->moveCursor(QTextCursor::End);
        QTest::keyClicks(n->txtExtendedMedicalInfo, QStringLiteral(", utsatt"));
        n->cmdSave->click();
    });
    // Pressing the tick box takes that medicine out, and the grid is rebuilt before the note
    // opens, which is why A1 is found in row 2 inside the callback.
    press(*patient.FlexGridCtl, 1, grid::medication::kTickCol);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(closed(nullptr));
    // Only A1's Checked flips to 0; A0 was already 0 and B1 stays 1.
    EXPECT_EQ(column("Checked"), (std::vector<std::string>{"0", "1", "0"}));
    // The edited note lands on both R1 entries, A1 and A0, while B1 keeps its own note and an
    // empty by column.
    EXPECT_EQ(column("ExtendedMedicalInfo"),
              (std::vector<std::string>{"Rad 1\nRad 2, utsatt", "Hjärtklappning", "Rad 1\nRad 2, utsatt"}));
    EXPECT_EQ(column("ExtendedMedicalInfoBy"), (std::vector<std::string>{"Dr Lind", "", "Dr Lind"}));
    // Row 2, holding A1 after the reload, shows the note picture in its note column.
    EXPECT_EQ(patient.FlexGrid.cellAt(2, grid::medication::kNoteCol).picture,
              patient.ImageList1.ListImages(grid::medication::kNote));
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(MedicineNote, OkStoresTheNoteOnTheWholeMedicineAndReloadsThePatientWindow) {
    // A0 is taken out, yet its note is saved on every entry of R1.
    frmMedicalNote& n = note("A0");
    QPointer<frmMedicalNote> window(&n);
    n.txtExtendedMedicalInfo->setPlainText(QStringLiteral("Byts mot generika"));
    n.cmdSave->click();
    EXPECT_TRUE(closed(window));
    EXPECT_EQ(column("ExtendedMedicalInfo"),
              (std::vector<std::string>{"Byts mot generika", "Hjärtklappning", "Byts mot generika"}));
    // Saving a note leaves the warning flags as they were.
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"0", "1", "0"}));
    // The patient window was reloaded by the save, so its row 1 already shows the note picture.
    EXPECT_EQ(hub->showPatient().FlexGrid.cellAt(1, grid::medication::kNoteCol).picture,
              hub->showPatient().ImageList1.ListImages(grid::medication::kNote));
}

TEST_F(MedicineNote, ANoteOfSeveralLinesComesBackAsTyped) {
    frmMedicalNote& n = note("A1");
    TextBox* box = n.txtExtendedMedicalInfo;
    box->clear();
    QTest::keyClicks(box, QStringLiteral("Rad 1"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("Rad\u00A02"));  // a no-break space
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);  // a line break within the paragraph
    QTest::keyClicks(box, QStringLiteral("Rad 3"));
    n.cmdSave->click();
    flush();
    // Both the paragraph break and the soft line break are stored as a plain newline, and the
    // no-break space is kept as typed.
    EXPECT_EQ(column("ExtendedMedicalInfo")[0], "Rad 1\nRad\u00A02\nRad 3");
    // Opening the same entry again loads the window anew from the file.
    frmMedicalNote& again = note("A1");
    EXPECT_EQ(again.txtExtendedMedicalInfo->text(), "Rad 1\nRad\u00A02\nRad 3");
    // Three blocks: the stored soft break comes back as a paragraph break.
    EXPECT_EQ(again.txtExtendedMedicalInfo->document()->blockCount(), 3);
}

TEST_F(MedicineNote, DeleteAsksAndThenClearsTheMedicine) {
    frmMedicalNote& n = note("A1");
    QPointer<frmMedicalNote> window(&n);
    const std::string before = test::readFile(path());
    // The first question is answered No, so the first click must change neither the file nor the
    // window.
    app.boxes.answers = {Answer::No};
    n.cmdDelete->click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    test::expectQuestion(app.boxes.shown[0], "Är du säker på att du vill ta bort notering?");
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_FALSE(closed(window));

    // The second click is not refused, and the note is cleared on both R1 entries.
    n.cmdDelete->click();
    EXPECT_TRUE(closed(window));
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"", "Hjärtklappning", ""}));
    // The by column names the signer on the two cleared entries; B1 keeps its empty one.
    EXPECT_EQ(column("ExtendedMedicalInfoBy"), (std::vector<std::string>{"Dr Lind", "", "Dr Lind"}));
}

TEST_F(MedicineNote, AFlaggedNoteIsDeletedThroughTheReasonDialog) {
    frmMedicalNote& n = note("B1");
    QPointer<frmMedicalNote> window(&n);
    EXPECT_TRUE(n.chkAllergic->isChecked());
    const std::string before = test::readFile(path());
    // The first attempt is scripted with answerReason("", false); the checks below expect the
    // reason dialog to appear and nothing to change.
    answerReason("", false);
    n.cmdDelete->click();
    EXPECT_TRUE(reasonDialogSeen);
    // The first box joins a warning line and the usual question with CRLF.
    EXPECT_EQ(app.boxes.shown[0].text,
              "Denna notering innehåller varning om läkemedelsöverkänslighet.\r\n"
              "Är du säker på att du vill ta bort notering?");
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_FALSE(closed(window));
    EXPECT_TRUE(n.chkAllergic->isChecked());
    EXPECT_EQ(n.txtExtendedMedicalInfo->toPlainText(), QStringLiteral("Hjärtklappning"));

    // Second attempt, with a reason: the note and warning are cleared, AllergicHistory marks that
    // a warning existed, and one history entry for R2 records status 0 and the reason.
    answerReason("Fel patient");
    n.cmdDelete->click();
    EXPECT_FALSE(reasonDialogStayed);
    EXPECT_TRUE(closed(window));
    EXPECT_EQ(column("ExtendedMedicalInfo")[1], "");
    EXPECT_EQ(column("Allergic")[1], "0");
    EXPECT_EQ(column("AllergicHistory")[1], "1");
    const std::vector<xml::Node> entries = patient::HistoryEntries(stored(), "R2");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].child("AllergicStatusHistory").text(), "0");
    EXPECT_EQ(entries[0].child("AllergicInfoHistory").text(), "Fel patient");
    // Two boxes in all, one from each click, since the list was never cleared between them.
    EXPECT_EQ(app.boxes.shown.size(), 2u);
}

TEST_F(MedicineNote, AFailedOkOfAFlaggedDeletionLeavesTheBoxUntickedAndTheFileAsItWas) {
    frmMedicalNote& n = note("B1");
    // The file is damaged after the window loaded, so the write started by the reason dialog's OK
    // fails.
    test::writePatient(path(), "<Patient>");
    const std::string damaged = test::readFile(path());
    answerReason("Fel patient");
    n.cmdDelete->click();
    // The reason dialog stays open after the failure; the second box is the error report, with the
    // critical icon.
    EXPECT_TRUE(reasonDialogStayed);
    ASSERT_EQ(app.boxes.shown.size(), 2u);
    EXPECT_EQ(app.boxes.shown[1].text.rfind("Fel uppstod: Patientfil är skadad.", 0), 0u);
    EXPECT_EQ(app.boxes.shown[1].icon, Icon::Critical);
    // "Avbryt" after it leaves the box as "OK" left it: the delete button
    // never changed it.
    EXPECT_FALSE(n.chkAllergic->isChecked());
    EXPECT_TRUE(n.txtExtendedMedicalInfo->toPlainText().isEmpty());
    EXPECT_TRUE(n.escapeOffered());
    // The damaged file is byte for byte as it was before the click.
    EXPECT_TRUE(test::readFile(path()) == damaged);
}

TEST_F(MedicineNote, AWarningChangeIsStoredAtOnceAndTheWindowStaysOpen) {
    frmMedicalNote& n = note("A1");
    QPointer<frmMedicalNote> window(&n);
    answerReason("Utslag");
    // A click on the warning box, not OK, brings up the reason dialog and writes at once.
    n.chkAllergic->click();
    EXPECT_TRUE(reasonDialogSeen);
    EXPECT_FALSE(closed(window));
    EXPECT_TRUE(n.chkAllergic->isChecked());
    // Both R1 entries get the warning and the history flag; B1 already had the warning and keeps
    // AllergicHistory 0.
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(column("AllergicHistory"), (std::vector<std::string>{"1", "0", "1"}));
    EXPECT_EQ(patient::HistoryEntries(stored(), "R1").size(), 1u);

    // "Avbryt" puts the box back and writes nothing.
    const std::string before = test::readFile(path());
    answerReason("", false);
    n.chkAllergic->click();
    EXPECT_TRUE(n.chkAllergic->isChecked());
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(MedicineNote, EscapeLeavesWithoutWritingOnlyAfterAnError) {
    frmMedicalNote& n = note("A1");
    bool seen = false;
    // The callback runs while ShowModal is blocked, acting as the user.
    test::whenModalOpens([&](QWidget* w) {
        ASSERT_EQ(w, &n);
        seen = true;
        // Before any error, neither Escape nor close() hides the window.
        QTest::keyClick(w, Qt::Key_Escape);
        w->close();
        EXPECT_TRUE(w->isVisible());

        // Damaging the file now makes this save fail, which shows the escape label and lets Escape
        // close the window.
        test::writePatient(path(), "<Patient>");
        n.txtExtendedMedicalInfo->setPlainText(QStringLiteral("ny"));
        n.cmdSave->click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(n.lblEscape->isVisible());
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    });
    // A separate file damaged by the same helper gives the exact bytes of a damaged patient file,
    // for the final comparison.
    test::writePatient(app.dir.file("damaged"), "<Patient>");
    const std::string damaged = test::readFile(app.dir.file("damaged"));
    n.ShowModal();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(closed(nullptr));
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("-2147220988 Patientfil är skadad.", 0), 0u);
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    // Escape left without writing: the patient file still holds the damaged bytes.
    EXPECT_TRUE(test::readFile(path()) == damaged);
}

TEST_F(MedicineNote, AReasonDialogErrorAlsoOpensTheWayOut) {
    frmMedicalNote& n = note("A1");
    // The file is damaged after loading, so the reason dialog's OK fails on its write.
    test::writePatient(path(), "<Patient>");
    answerReason("x");
    n.chkAllergic->click();
    EXPECT_TRUE(reasonDialogStayed);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Fel uppstod: Patientfil är skadad.", 0), 0u);
    // As after a failed save, the window now offers its way out.
    EXPECT_TRUE(n.escapeOffered());
    // "Avbryt" after the failed "OK" put the box back.
    EXPECT_FALSE(n.chkAllergic->isChecked());
}

// Saving the warning of a medicine whose note is one line of 300,000
// characters keeps the whole note on every entry of the medicine.
TEST_F(MedicineNote, AVeryLongNoteIsKeptWholeWhenTheWarningIsSaved) {
    // Appends the phrase until the note reaches at least 300,000 bytes, so its final size is the
    // first whole number of phrases at or above that.
    std::string longNote;
    while (longNote.size() < 300000)
        longNote += "Hjärtklappning_vid_höga_doser.";
    // Only A1 holds the note; A0, with the same RegNr, starts without one.
    write(productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", longNote}}) +
          productXml({{"ID", "A0"}, {"RegNr", "R1"}, {"Checked", "0"}}));
    frmMedicalNote& n = note("A1");
    n.chkAllergic->setChecked(true);
    // Saving with the box ticked puts the warning on every R1 entry and, as checked below, the
    // whole note on A0 as well.
    n.cmdSave->click();
    flush();
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"1", "1"}));
    const std::vector<std::string> notes = column("ExtendedMedicalInfo");
    EXPECT_TRUE(notes[0] == longNote && notes[1] == longNote);
}
