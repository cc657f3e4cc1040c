/*
 * Tests frmExtendedInfo, the notes window. It lists every medicine that has a note or an allergy
 * warning, and beside the list it shows the patient's general information (Text1) and a panel for
 * the chosen medicine: the note Text2, the warning box chkAllergic, delete and history. The
 * NotesWindow fixture writes five products and two lines of general information. panel() folds the
 * panel's visible state into one string, which is compared with productPanel() or emptyPanel().
 * Typed text is saved on loss of focus only while hub->extendedInfoState() marks it as changed.
 * Deletions go through a yes/no question, and flagged ones through the reason dialog. Typed text
 * is also saved when the program ends or the window is unloaded. Message boxes are recorded in
 * app.boxes.shown and answered in order from app.boxes.answers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "gui/windows/frm_allergic_history.h"
#include "gui/windows/frm_extended_info.h"
#include "patient_windows.h"
#include "platform/error.h"
#include "records/history_grid.h"
#include "records/medicine_grids.h"
#include "records/notes.h"

using namespace vistrel;
using test::kPnr;
using test::productXml;
namespace col = grid::notes;

namespace {

const std::string kNow = "2024-03-05 14:05:33";
// The time later() sets on the test clock. Saves made after later() carry this timestamp.
const std::string kLater = "2024-03-06 09:10:11";
// The stored authoring time of A1's note and of the general information.
const std::string kEarlier = "2024-01-02 03:04:05";

// Listed: A1 (R1, note), B1 (R2, note, warning, history), C1 (R3, warning
// only). Not listed: A0, an older entry of R1, and D1 without either.
std::string products(const std::string& cAtc = "N02AJ06") {
    // cAtc lets a test give C1 the same ATC code as A1. A0 (Checked "0") and D1 (no note, no
    // warning) must never be listed.
    return productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ProductName", "Alvedon"}, {"ATCcode", "N02BE01"},
                       {"ExtendedMedicalInfo", "Ta med mat\nej på kvällen"}, {"ExtendedMedicalInfoBy", "Dr Ek"},
                       {"ExtendedMedicalInfoTimestamp", kEarlier}}) +
           productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ProductName", "Bricanyl"}, {"ATCcode", "R03AC03"},
                       {"ExtendedMedicalInfo", "Hjärtklappning"}, {"Allergic", "1"}, {"AllergicHistory", "1"}}) +
           productXml({{"ID", "A0"}, {"RegNr", "R1"}, {"ProductName", "Alvedon"}, {"Checked", "0"},
                       {"ExtendedMedicalInfo", "gammal"}}) +
           productXml({{"ID", "C1"}, {"RegNr", "R3"}, {"ProductName", "Citodon"}, {"ATCcode", cAtc},
                       {"Allergic", "1"}}) +
           productXml({{"ID", "D1"}, {"RegNr", "R4"}, {"ProductName", "Diklofenak"}, {"ATCcode", "M01AB05"}});
}

// How the grid and the panel frame describe a medicine.
std::string medicine(const std::string& name) { return name + " Tablett 500 mg Bolaget AB"; }

struct NotesWindow : test::PatientWindows {
    NotesWindow() { write(products(), "", {{"GeneralInfo", "Rad 1\nRad 2"}, {"GeneralInfoBy", "Dr Ek"},
                                           {"GeneralInfoTimestamp", kEarlier}}); }

    // Fixes the clock so that saved timestamps can be compared exactly.
    void later() { app.clock.set({2024, 3, 6, 9, 10, 11}); }

    // The user's choice of a row.
    void choose(frmExtendedInfo& n, int row) { press(*n.FlexGridCtl, row, col::kPrescribedCol); }

    // What the panel shows, in one line per control, for comparing states.
    static std::string panel(const frmExtendedInfo& n) {
        // Visibility is reported as its own word, so a hidden button shows up as a change in the
        // string.
        auto shown = [](const QWidget* w) { return w->isVisible() ? "shown" : "hidden"; };
        // Every panel control goes into one line, so a single EXPECT_EQ reports every difference
        // between two states at once.
        return "frame=" + n.Frame2->title().toStdString() + "|note=" + n.Text2->toPlainText().toStdString() +
               (n.Text2->isEnabled() ? "|enabled" : "|disabled") + "|check " + shown(n.chkAllergic) +
               (n.chkAllergic->isEnabled() ? " enabled" : " disabled") +
               (n.chkAllergic->isChecked() ? " ticked" : " unticked") + "|changed=" +
               n.txtNoteChanged->text().toStdString() + "|id=" + n.noteProductId() + "|delete " +
               shown(n.cmdDeleteNote) + "|history " + shown(n.cmdAllergicHistory);
    }
    // The changed label reads "author - time". For a medicine with neither, it is just " - ".
    static std::string productPanel(const std::string& name, const std::string& note, bool ticked,
                                    const std::string& changed, const std::string& id, bool history) {
        return "frame=Notering för patient ang: " + medicine(name) + ", ordinerat av: Dr Svensson|note=" + note +
               "|enabled|check shown enabled " + (ticked ? "ticked" : "unticked") + "|changed=" + changed +
               "|id=" + id + "|delete shown|history " + (history ? "shown" : "hidden");
    }
    // A row with no medicine empties the panel and hides or disables every control in it.
    static std::string emptyPanel() {
        return "frame=|note=|disabled|check hidden disabled unticked|changed=|id=|delete hidden|history hidden";
    }
};

}  // namespace

// ---- Opening and the panel ----

TEST_F(NotesWindow, OpensInThePatientWindowsPlaceWithRowOneInThePanel) {
    // The Note button swaps windows: the patient window hides and the notes window takes its place
    // at the top-left corner.
    frmShowPatient& patient = openPatient();
    patient.cmdNote_Click();
    frmExtendedInfo& n = hub->extendedInfo();
    EXPECT_TRUE(n.Visible());
    EXPECT_FALSE(patient.Visible());
    EXPECT_EQ(n.Top(), 0);
    EXPECT_EQ(n.Left(), 0);
    EXPECT_EQ(n.Image1->y(), 0);
    EXPECT_EQ(n.txtLoggedIn->text(), QStringLiteral("Dr Lind"));
    EXPECT_EQ(n.Frame1->title(), QStringLiteral("Övrig information om Åsa Andersson"));
    EXPECT_EQ(n.Text1->toPlainText(), QStringLiteral("Rad 1\nRad 2"));
    EXPECT_EQ(n.Label3->text().toStdString(), "Dr Ek - " + kEarlier);
    // Row 1 (A1) fills the panel on opening. A1 has no history, so its history button is hidden.
    EXPECT_EQ(panel(n), productPanel("Alvedon", "Ta med mat\nej på kvällen", false, "Dr Ek - " + kEarlier, "A1", false));
    EXPECT_EQ(n.FlexGrid.Row(), 1);
    EXPECT_EQ(n.FlexGrid.HighLight(), 1);
    EXPECT_TRUE(n.txtNoteSaved->text().isEmpty());
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(NotesWindow, ListsEveryNotedMedicineOnceByItsNewestEntry) {
    write(products("N02BE01"));  // Citodon shares Alvedon's ATC code
    frmExtendedInfo& n = openNotes();
    const grid::FlexGrid& g = n.FlexGrid;
    // The grid always has col::kRows rows, however few medicines are listed.
    EXPECT_EQ(g.Rows(), col::kRows);
    // A0 shares A1's RegNr and is not listed. C1 is listed although it shares A1's ATC code. Row 4
    // is the first empty row.
    const char* ids[] = {"A1", "B1", "C1", ""};
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(g.TextMatrix(r, col::kIdCol), ids[r - 1]) << r;
    EXPECT_EQ(g.TextMatrix(1, col::kMedicineCol), medicine("Alvedon"));
    const grid::ImageList& icons = n.ImageList1;
    EXPECT_EQ(g.cellAt(1, col::kNoteCol).picture, icons.ListImages(col::kNote));
    // B1 has both a note and a warning, and its row shows the warning icon.
    EXPECT_EQ(g.cellAt(2, col::kNoteCol).picture, icons.ListImages(col::kWarning));
    EXPECT_EQ(g.cellAt(2, col::kHistoryCol).picture, icons.ListImages(col::kHistory));
    EXPECT_EQ(g.cellAt(1, col::kHistoryCol).picture, nullptr);
    // Here the two rows that share an ATC code, A1 and C1, get red dosage text, and B1 keeps the
    // default color.
    EXPECT_EQ(g.cellAt(1, col::kDosageCol).foreColor, grid::kRed);
    EXPECT_EQ(g.cellAt(3, col::kDosageCol).foreColor, grid::kRed);
    EXPECT_EQ(g.cellAt(2, col::kDosageCol).foreColor, grid::kDefaultColor);
}

// Rows are chosen in an order that ends back at row 1, so each step must replace the previous
// panel completely.
TEST_F(NotesWindow, ThePanelFollowsTheChosenRow) {
    frmExtendedInfo& n = openNotes();
    const struct {
        int row;
        std::string expected;
    } rows[] = {
        {2, productPanel("Bricanyl", "Hjärtklappning", true, " - ", "B1", true)},
        {3, productPanel("Citodon", "", true, " - ", "C1", false)},
        {4, emptyPanel()},
        {1, productPanel("Alvedon", "Ta med mat\nej på kvällen", false, "Dr Ek - " + kEarlier, "A1", false)},
    };
    for (const auto& r : rows) {
        choose(n, r.row);
        EXPECT_EQ(n.FlexGrid.Row(), r.row);
        EXPECT_EQ(panel(n), r.expected) << r.row;
    }
    EXPECT_TRUE(app.boxes.shown.empty());
}

// A patient whose only product has neither note nor warning still gets the full grid, with row 1
// chosen and an empty panel.
TEST_F(NotesWindow, APatientWithoutNotesShowsTheEmptyPanel) {
    write(productXml({{"ID", "D1"}}));
    frmExtendedInfo& n = openNotes();
    EXPECT_EQ(n.FlexGrid.Rows(), col::kRows);
    EXPECT_EQ(n.FlexGrid.Row(), 1);
    EXPECT_EQ(panel(n), emptyPanel());
}

// Each case starts from B1's row. A found ID wins. An unknown ID falls back on RegNr, so A0 leads
// to A1's row. An empty ID moves nothing and clears the highlight. An empty RegNr reaches row 4,
// the first row with no medicine. When neither is found, the grid stops at row 10 in the RegNr
// column, and the panel still shows B1.
TEST_F(NotesWindow, SelectingByIdFallsBackOnRegNr) {
    frmExtendedInfo& n = openNotes();
    const std::string a1 = productPanel("Alvedon", "Ta med mat\nej på kvällen", false, "Dr Ek - " + kEarlier, "A1", false);
    const std::string b1 = productPanel("Bricanyl", "Hjärtklappning", true, " - ", "B1", true);
    const struct {
        const char* name;
        std::string id, regNr;
        int row, col, highlight;
        std::string panel;
    } cases[] = {
        {"by ID", "C1", "R1", 3, 2, 1, productPanel("Citodon", "", true, " - ", "C1", false)},
        {"by RegNr", "A0", "R1", 1, 2, 1, a1},
        {"empty ID", "", "R1", 2, 2, 0, b1},
        {"neither", "X", "RX", 10, col::kRegNrCol, 1, b1},
        {"unknown ID, empty RegNr", "X", "", 4, 2, 1, emptyPanel()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        n.FlexGrid.setRow(2);
        // Calling the selection handler after setRow has the same effect as a user's choice.
        n.FlexGrid_SelChange();
        n.SelectFlexGridID(c.id, c.regNr);
        EXPECT_EQ(n.FlexGrid.Row(), c.row);
        EXPECT_EQ(n.FlexGrid.Col(), c.col);
        EXPECT_EQ(n.FlexGrid.HighLight(), c.highlight);
        EXPECT_EQ(panel(n), c.panel);
    }
}

// Patient row 5 is A0, which was taken out, and its note icon opens the notes window on A1 through
// their shared RegNr.
TEST_F(NotesWindow, AnIconOfThePatientWindowOpensItOnThatMedicine) {
    // The patient window lists A1, B1, C1, D1, then A0 taken out.
    const struct {
        int patientRow;
        int notesRow;
        const char* id;
    } clicks[] = {{2, 2, "B1"}, {5, 1, "A1"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.id);
        frmShowPatient& patient = openPatient();
        press(*patient.FlexGridCtl, c.patientRow, grid::medication::kNoteCol);
        frmExtendedInfo& n = hub->extendedInfo();
        EXPECT_TRUE(n.Visible());
        EXPECT_FALSE(patient.Visible());
        EXPECT_EQ(n.FlexGrid.Row(), c.notesRow);
        EXPECT_EQ(n.noteProductId(), c.id);
        // Closing and flushing between iterations lets the next openPatient start from a shown
        // patient window.
        n.cmdClose_Click();
        flush();
    }
    EXPECT_TRUE(app.boxes.shown.empty());
}

TEST_F(NotesWindow, AChoiceThatCannotBeShownIsReportedAsNumberAndDescription) {
    frmExtendedInfo& n = openNotes();
    std::filesystem::remove(path());
    choose(n, 2);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // A failure while filling the panel is reported as the error number, a blank and the
    // description, with no icon.
    EXPECT_EQ(app.boxes.shown[0].text.rfind("53 Filen hittades inte", 0), 0u) << app.boxes.shown[0].text;
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_EQ(app.boxes.shown[0].title, "Vistrel");
}

// The icon has already swapped the windows when the panel fails, so the notes window stays shown
// and its own Return button is the way back.
TEST_F(NotesWindow, AFailureAfterTheIconShowedTheWindowLeavesItShown) {
    const std::pair<const char*, std::map<std::string, std::string>> icons[] = {
        {"the N", {{"ID", "A1"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", "Notering"}}},
        {"the warning", {{"ID", "A1"}, {"RegNr", "R1"}, {"Allergic", "1"}}},
    };
    for (const auto& [icon, values] : icons) {
        SCOPED_TRACE(icon);
        app.boxes.shown.clear();
        // The note panel reads the note's author; this entry lacks it.
        write(productXml(values, {"ExtendedMedicalInfoBy"}));
        frmShowPatient& patient = openPatient();
        press(*patient.FlexGridCtl, 1, grid::medication::kNoteCol);
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text, platformDescription(err::kObjectNotSet));
        EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
        frmExtendedInfo& n = hub->extendedInfo();
        EXPECT_TRUE(n.Visible());
        EXPECT_FALSE(patient.Visible());
        n.cmdClose_Click();  // its own way back
        flush();
        EXPECT_TRUE(hub->showPatient().Visible());
    }
}

// Text from the file is shown as decoded once from XML and never interpreted again, so markup and
// entities appear literally.
TEST_F(NotesWindow, TextsFromTheFileAndTheLoginShowAsTheyStand) {
    app.ctx.login.gSignature = "Dr <b>Lind</b>";
    write(productXml({{"ID", "A1"}, {"RegNr", "R1"}, {"ExtendedMedicalInfo", "Notering"},
                      {"ExtendedMedicalInfoBy", "A &amp;lt; B"}, {"ExtendedMedicalInfoTimestamp", kEarlier}}),
          "", {{"GeneralInfoBy", "Söder&lt;b&gt;x&lt;/b&gt;"}, {"GeneralInfoTimestamp", kEarlier}});
    frmExtendedInfo& n = openNotes();
    const std::pair<QLabel*, std::string> labels[] = {
        {n.txtLoggedIn, "Dr <b>Lind</b>"},
        {n.Label3, "Söder<b>x</b> - " + kEarlier},
        {n.txtNoteChanged, "A &lt; B - " + kEarlier},
    };
    for (const auto& [label, text] : labels) {
        SCOPED_TRACE(text);
        EXPECT_EQ(label->text().toStdString(), text);
        // PlainText format keeps QLabel from rendering the tags.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

// At a density of 12 twips per pixel, the picture must still end exactly at the window's bottom
// edge.
TEST_F(NotesWindow, OnAScreenOfAnotherDensityThePictureLiesOnTheBottomEdge) {
    density->twips = 12;
    frmExtendedInfo& n = hub->extendedInfo();
    EXPECT_EQ(n.Image1->y() + 548, n.height());
}

// ---- Saving on loss of focus ----

TEST_F(NotesWindow, TextThatTheProgramPutsInTheBoxesMarksNothing) {
    // Text the program puts into the boxes sets neither changed mark, so these losses of focus
    // write nothing.
    frmExtendedInfo& n = openNotes();
    const std::string before = test::readFile(path());
    for (int row : {2, 1}) {
        choose(n, row);
        n.Text1_LostFocus();
        n.Text2_LostFocus();
    }
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_FALSE(hub->extendedInfoState().NoteChanged);
    EXPECT_FALSE(hub->extendedInfoState().GeneralInfoChanged);
}

TEST_F(NotesWindow, AnEditedNoteIsSavedToItsMedicineOnceOnLeavingTheBox) {
    frmExtendedInfo& n = openNotes();
    QTest::keyClicks(n.Text2, QStringLiteral("Obs: "));
    // A keystroke sets the mark that the next loss of focus acts on.
    EXPECT_TRUE(hub->extendedInfoState().NoteChanged);
    const std::string note = n.Text2->toPlainText().toStdString();
    EXPECT_EQ(note, "Obs: Ta med mat\nej på kvällen");
    later();
    n.Text2_LostFocus();
    // The note goes to every product of A1's RegNr, A1 and A0, with the new time. The other
    // products and every Allergic value stay as they were.
    EXPECT_EQ(column("ExtendedMedicalInfo"),
              (std::vector<std::string>{note, "Hjärtklappning", note, "", ""}));
    EXPECT_EQ(column("ExtendedMedicalInfoTimestamp"), (std::vector<std::string>{kLater, "", kLater, "", ""}));
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"0", "1", "0", "1", "0"}));
    // The label now shows the logged-in signature and the save time.
    EXPECT_EQ(n.txtNoteChanged->text().toStdString(), "Dr Lind - " + kLater);
    EXPECT_FALSE(hub->extendedInfoState().NoteChanged);

    // Leaving again, or leaving another medicine's note, writes nothing.
    const std::string saved = test::readFile(path());
    // Moving the clock again means any second write would show up as a changed timestamp.
    app.clock.set({2024, 3, 7, 8, 0, 0});
    n.Text2_LostFocus();
    choose(n, 2);
    n.Text2_LostFocus();
    EXPECT_TRUE(test::readFile(path()) == saved);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// After the window is reopened for another patient, a loss of focus must not write the first
// patient's text or anyone else's.
TEST_F(NotesWindow, EditedGeneralInfoIsSavedAndNeverWrittenToAnotherPatient) {
    const std::string other = "191111111111";
    test::writePatient(patientPath(other),
                       test::patientText(products(), "", {{"Pnr", other}, {"FirstGivenName", "Bo"},
                                                          {"GeneralInfo", "Bos info"}}));
    frmExtendedInfo& n = openNotes();
    n.Text1->moveCursor(QTextCursor::End);
    QTest::keyClicks(n.Text1, QStringLiteral(", rad 3"));
    later();
    n.Text1_LostFocus();
    EXPECT_EQ(patient::PatientField(stored(), "GeneralInfo").text(), "Rad 1\nRad 2, rad 3");
    EXPECT_EQ(patient::PatientField(stored(), "GeneralInfoTimestamp").text(), kLater);
    EXPECT_EQ(n.Label3->text().toStdString(), "Dr Lind - " + kLater);

    n.cmdClose_Click();
    flush();
    frmShowPatient& patient = hub->showPatient();
    // The patient window loads the other patient before Note is pressed again.
    patient.ReadPatientFolder(other);
    patient.cmdNote_Click();
    frmExtendedInfo& again = hub->extendedInfo();
    EXPECT_EQ(again.Text1->toPlainText(), QStringLiteral("Bos info"));
    const std::string before = test::readFile(patientPath(other));
    again.Text1_LostFocus();
    EXPECT_TRUE(test::readFile(patientPath(other)) == before);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// A failed save leaves the file, the label and the NoteChanged mark as they were, so the next loss
// of focus tries again.
TEST_F(NotesWindow, AFailedSaveKeepsTheMarkAndTheNextLossOfFocusSavesAgain) {
    frmExtendedInfo& n = openNotes();
    QTest::keyClicks(n.Text2, QStringLiteral("Ny "));
    const std::string good = test::readFile(path());
    test::writePatient(path(), "<Patient>");
    const std::string damaged = test::readFile(path());
    n.Text2_LostFocus();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // The error number and description, with no icon, as on any failed loss of focus.
    EXPECT_EQ(app.boxes.shown[0].text.rfind("-2147220988 Patientfil är skadad.\r\nAnledning: ", 0), 0u)
        << app.boxes.shown[0].text;
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_TRUE(test::readFile(path()) == damaged);
    EXPECT_EQ(n.txtNoteChanged->text().toStdString(), "Dr Ek - " + kEarlier);
    EXPECT_TRUE(hub->extendedInfoState().NoteChanged);

    test::writeFile(path(), good);
    n.Text2_LostFocus();
    EXPECT_EQ(column("ExtendedMedicalInfo")[0], "Ny Ta med mat\nej på kvällen");
    // The retry succeeds and adds no message box.
    EXPECT_EQ(app.boxes.shown.size(), 1u);
}

// A press on another row must not give the edit to that row's medicine,
// whether the box hears of its loss of focus first (an active window) or
// not at all (an inactive one).
TEST_F(NotesWindow, AnEditedNoteReachesItsOwnMedicineBeforeAClickFillsThePanel) {
    // The inactive case relies only on the press to save the edit. The active case lets the focus
    // change come first.
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active window" : "inactive window");
        write(products());
        frmExtendedInfo& n = openNotes();
        if (active) {
            activate();
            n.Text2->setFocus();
            ASSERT_TRUE(n.Text2->hasFocus());
        }
        QTest::keyClicks(n.Text2, QStringLiteral("Obs "));
        choose(n, 2);
        // The edit reaches A1 and A0 (R1) and never B1, whose note the press then shows in the
        // panel.
        EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"Obs Ta med mat\nej på kvällen",
                                                                           "Hjärtklappning",
                                                                           "Obs Ta med mat\nej på kvällen", "", ""}));
        EXPECT_EQ(panel(n), productPanel("Bricanyl", "Hjärtklappning", true, " - ", "B1", true));
        EXPECT_TRUE(app.boxes.shown.empty());
        n.cmdClose_Click();
        flush();
    }
}

// ---- Deleting ----

TEST_F(NotesWindow, DeletingANoteWithoutWarningAsksThenClearsTheMedicine) {
    frmExtendedInfo& n = openNotes();
    const std::string before = test::readFile(path());
    // The answers are used in order: No to this first question. When the list runs out, the next
    // question is answered Yes.
    app.boxes.answers = {Answer::No};
    n.cmdDeleteNote->click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    test::expectQuestion(app.boxes.shown[0], "Är du säker på att du vill ta bort notering?");
    EXPECT_TRUE(test::readFile(path()) == before);

    // Meanwhile someone else changes the general information.
    later();
    // A change made outside the window, used below to tell what is reloaded from the file.
    records::SaveGeneralInfo(app.ctx, kPnr, "Ändrad");

    n.cmdDeleteNote->click();  // Yes
    // A1's and A0's notes are emptied, and B1's stays.
    EXPECT_EQ(column("ExtendedMedicalInfo"), (std::vector<std::string>{"", "Hjärtklappning", "", "", ""}));
    // Reloaded with the patient window hidden: the general information as
    // the user left it, its author and time from the file.
    EXPECT_EQ(n.Text1->toPlainText(), QStringLiteral("Rad 1\nRad 2"));
    // The box keeps the user's text, while its label takes the author and time that the outside
    // change stored.
    EXPECT_EQ(n.Label3->text().toStdString(), "Dr Lind - " + kLater);
    // The deletion signs the emptied notes with the logged-in signature.
    EXPECT_EQ(column("ExtendedMedicalInfoBy"), (std::vector<std::string>{"Dr Lind", "", "Dr Lind", "", ""}));
    // A1 left the list, so B1 moved up to row 1 and fills the panel.
    EXPECT_EQ(n.FlexGrid.TextMatrix(1, col::kIdCol), "B1");
    EXPECT_EQ(panel(n), productPanel("Bricanyl", "Hjärtklappning", true, " - ", "B1", true));
    // The patient window has the change, still hidden.
    frmShowPatient& patient = hub->showPatient();
    EXPECT_FALSE(patient.Visible());
    // The hidden patient window was reloaded too, and A1's note icon is gone.
    EXPECT_EQ(patient.FlexGrid.cellAt(1, grid::medication::kNoteCol).picture, nullptr);
    EXPECT_EQ(app.boxes.shown.size(), 2u);
}

TEST_F(NotesWindow, DeletingAFlaggedNoteGoesThroughTheReasonDialog) {
    frmExtendedInfo& n = openNotes();
    choose(n, 2);
    const std::string before = test::readFile(path());
    // First round: Avbryt in the reason dialog cancels the deletion after the warning question has
    // been answered.
    answerReason("Felaktig", false);
    n.cmdDeleteNote->click();
    EXPECT_TRUE(reasonDialogSeen);
    // For a flagged note, the question first names the warning.
    EXPECT_EQ(app.boxes.shown.back().text,
              "Denna notering innehåller varning om läkemedelsöverkänslighet.\r\n"
              "Är du säker på att du vill ta bort notering?");
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_TRUE(n.chkAllergic->isChecked());
    EXPECT_EQ(n.Text2->toPlainText(), QStringLiteral("Hjärtklappning"));

    // Second round: OK records a new status "0" entry with the reason, empties the note, clears
    // Allergic and keeps AllergicHistory at "1".
    answerReason("Felaktig\nregistrering");
    n.cmdDeleteNote->click();
    EXPECT_FALSE(reasonDialogStayed);
    const std::vector<xml::Node> entries = patient::HistoryEntries(stored(), "R2");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].child("AllergicStatusHistory").text(), "0");
    EXPECT_EQ(entries[0].child("AllergicInfoHistory").text(), "Felaktig\nregistrering");
    EXPECT_EQ(column("ExtendedMedicalInfo")[1], "");
    EXPECT_EQ(column("Allergic")[1], "0");
    EXPECT_EQ(column("AllergicHistory")[1], "1");
    // B1 left the list, so C1 moved into row 2, and the current row is 1.
    EXPECT_EQ(n.FlexGrid.TextMatrix(2, col::kIdCol), "C1");
    EXPECT_EQ(n.FlexGrid.Row(), 1);
    EXPECT_EQ(app.boxes.shown.size(), 2u);  // the two questions
}

TEST_F(NotesWindow, DeletingAWarningWithoutNoteStoresTheChangeAndSaysNothingMore) {
    frmExtendedInfo& n = openNotes();
    choose(n, 3);
    answerReason("Tål det");
    n.cmdDeleteNote->click();
    EXPECT_FALSE(reasonDialogStayed);
    // The medicine left the list with its warning: no row to clear, no error.
    ASSERT_EQ(app.boxes.shown.size(), 1u) << app.boxes.shown.back().text;
    EXPECT_EQ(app.boxes.shown[0].buttons, Buttons::YesNo);  // the question
    EXPECT_EQ(column("Allergic")[3], "0");
    EXPECT_EQ(column("AllergicHistory")[3], "1");
    EXPECT_EQ(patient::HistoryEntries(stored(), "R3").size(), 1u);
    EXPECT_EQ(panel(n), emptyPanel());
}

// Only C1's warning may change. Clearing whichever row becomes current afterwards would wipe a
// note of another medicine.
TEST_F(NotesWindow, DeletingAWarningWithoutNoteInAFullListLeavesTheOtherNotesAlone) {
    // The warned medicine first, then enough noted ones to fill every row:
    // once it leaves the list, the row left current is another medicine's.
    std::string xml = productXml({{"ID", "C1"}, {"RegNr", "R0"}, {"ProductName", "Citodon"}, {"Allergic", "1"}});
    for (int i = 1; i < col::kRows; ++i) {
        const std::string n = std::to_string(i);
        xml += productXml({{"ID", "N" + n}, {"RegNr", "RN" + n}, {"ProductName", "Preparat" + n},
                           {"ExtendedMedicalInfo", "Notering " + n}});
    }
    write(xml);
    frmExtendedInfo& n = openNotes();
    // Confirms that the noted medicines reach the grid's last row before the deletion.
    ASSERT_EQ(n.FlexGrid.TextMatrix(n.FlexGrid.Rows() - 1, col::kIdCol), "N" + std::to_string(col::kRows - 1));
    choose(n, 1);
    answerReason("Tål det");
    n.cmdDeleteNote->click();
    ASSERT_EQ(app.boxes.shown.size(), 1u) << app.boxes.shown.back().text;
    const std::vector<std::string> notes = column("ExtendedMedicalInfo");
    for (int i = 1; i < col::kRows; ++i)
        EXPECT_EQ(notes[i], "Notering " + std::to_string(i)) << i;
    EXPECT_EQ(column("Allergic")[0], "0");
    EXPECT_EQ(patient::HistoryEntries(stored(), "R0").size(), 1u);
    EXPECT_EQ(panel(n), emptyPanel());
}

// The save fails inside the dialog, which stays open until "Avbryt" ends it. The panel has already
// been emptied, but that emptying must never reach the file later.
TEST_F(NotesWindow, AFailedDeletionThroughTheDialogNeverStoresTheEmptiedNote) {
    frmExtendedInfo& n = openNotes();
    choose(n, 2);
    const std::string good = test::readFile(path());
    test::writePatient(path(), "<Patient>");
    answerReason("Felaktig");
    n.cmdDeleteNote->click();
    EXPECT_TRUE(reasonDialogStayed);
    // The question, then the critical failure message from the dialog.
    ASSERT_EQ(app.boxes.shown.size(), 2u);
    EXPECT_EQ(app.boxes.shown[1].text.rfind("Fel uppstod: Patientfil är skadad.", 0), 0u);
    EXPECT_EQ(app.boxes.shown[1].icon, Icon::Critical);
    EXPECT_TRUE(n.Text2->toPlainText().isEmpty());

    EXPECT_FALSE(n.chkAllergic->isChecked());  // "Avbryt" did not tick it again

    test::writeFile(path(), good);
    n.Text2_LostFocus();
    // With the file restored, the loss of focus finds nothing marked and writes nothing.
    EXPECT_TRUE(test::readFile(path()) == good);
    EXPECT_EQ(app.boxes.shown.size(), 2u);
}

// The file is rewritten without A1 while A1's note is being edited, so the save finds no product
// to write to.
TEST_F(NotesWindow, ANoteWhoseProductLeftTheFileIsNotSaved) {
    frmExtendedInfo& n = openNotes();
    QTest::keyClicks(n.Text2, QStringLiteral("Ny "));
    write(productXml({{"ID", "B1"}, {"RegNr", "R2"}, {"ExtendedMedicalInfo", "Hjärtklappning"}}));
    const std::string before = test::readFile(path());
    n.Text2_LostFocus();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    // The error number, a blank and the platform's description, with no icon. The file stays as it
    // was rewritten.
    EXPECT_EQ(app.boxes.shown[0].text, "91 " + platformDescription(err::kObjectNotSet));
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_TRUE(test::readFile(path()) == before);
}

TEST_F(NotesWindow, DeletingOnADamagedFileIsReportedAndChangesNothing) {
    frmExtendedInfo& n = openNotes();
    test::writePatient(path(), "<Patient>");
    const std::string damaged = test::readFile(path());
    // Called directly, deleteNote reads the file before asking anything, so the error is the only
    // message box.
    n.deleteNote();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("-2147220988 Patientfil är skadad.\r\nAnledning: ", 0), 0u)
        << app.boxes.shown[0].text;
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_TRUE(test::readFile(path()) == damaged);
}

// ---- Typed text when the window goes ----

TEST_F(NotesWindow, TypedTextIsSavedBeforeTheProgramEnds) {
    struct Case {
        const char* name;
        bool generalInfo;
        bool closeBox;
    };
    const Case cases[] = {
        {"note, Avsluta", false, false},
        {"note, close box", false, true},
        {"general information, Avsluta", true, false},
        {"general information, close box", true, true},
    };
    // A running count, because app.end.count is not reset between cases.
    int ends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewriting the file per case resets what the previous case saved.
        write(products(), "", {{"GeneralInfo", "Rad 1\nRad 2"}});
        app.boxes.shown.clear();
        mainApp& main = hub->mainWindow();
        main.show();
        frmExtendedInfo& n = openNotes();
        QTest::keyClicks(c.generalInfo ? n.Text1 : n.Text2, QStringLiteral("Ny "));
        later();
        app.boxes.answers = {Answer::Yes};
        if (c.closeBox)
            main.close();
        else
            main.Exit->trigger();
        ASSERT_EQ(app.boxes.shown.size(), 1u) << app.boxes.shown.back().text;  // the question alone
        EXPECT_EQ(app.end.count, ++ends);
        if (c.generalInfo) {
            EXPECT_EQ(patient::PatientField(stored(), "GeneralInfo").text(), "Ny Rad 1\nRad 2");
            EXPECT_EQ(patient::PatientField(stored(), "GeneralInfoTimestamp").text(), kLater);
        } else {
            EXPECT_EQ(column("ExtendedMedicalInfo")[0], "Ny Ta med mat\nej på kvällen");
            EXPECT_EQ(column("ExtendedMedicalInfoTimestamp")[0], kLater);
        }
    }
}

// Answering No keeps the program and leaves the mark set, so the box's own loss of focus still
// saves afterwards.
TEST_F(NotesWindow, AnsweringNoToTheQuitQuestionSavesNothingYet) {
    frmExtendedInfo& n = openNotes();
    QTest::keyClicks(n.Text2, QStringLiteral("Ny "));
    const std::string before = test::readFile(path());
    app.boxes.answers = {Answer::No};
    hub->mainWindow().Exit->trigger();
    EXPECT_TRUE(test::readFile(path()) == before);
    EXPECT_EQ(app.end.count, 0);
    n.Text2_LostFocus();  // the box's own loss of focus still saves
    EXPECT_EQ(column("ExtendedMedicalInfo")[0], "Ny Ta med mat\nej på kvällen");
}

// A failure during the final save is reported like a failed loss of focus, after the question, and
// the program still ends.
TEST_F(NotesWindow, ASaveThatFailsAtTheEndIsReportedAsOnLeavingTheBoxThenTheProgramEnds) {
    frmExtendedInfo& n = openNotes();
    QTest::keyClicks(n.Text1, QStringLiteral("Ny "));
    test::writePatient(path(), "<Patient>");
    const std::string damaged = test::readFile(path());
    app.boxes.answers = {Answer::Yes};
    hub->mainWindow().close();
    ASSERT_EQ(app.boxes.shown.size(), 2u);
    EXPECT_EQ(app.boxes.shown[1].text.rfind("-2147220988 Patientfil är skadad.\r\nAnledning: ", 0), 0u)
        << app.boxes.shown[1].text;
    EXPECT_EQ(app.boxes.shown[1].icon, Icon::None);
    EXPECT_TRUE(test::readFile(path()) == damaged);
    EXPECT_EQ(app.end.count, 1);
}

// Unloading through the hub saves the typed general information without asking anything.
TEST_F(NotesWindow, UnloadedByAnotherRoadTheWindowFirstSavesWhatWasTyped) {
    frmExtendedInfo& n = openNotes();
    QTest::keyClicks(n.Text1, QStringLiteral("Ny "));
    hub->unloadExtendedInfo();
    EXPECT_EQ(patient::PatientField(stored(), "GeneralInfo").text(), "Ny Rad 1\nRad 2");
    EXPECT_TRUE(app.boxes.shown.empty());
}

// ---- The warning box ----

TEST_F(NotesWindow, TickingTheWarningRecordsItAndShowsItAtOnce) {
    frmExtendedInfo& n = openNotes();
    answerReason("Utslag");
    n.chkAllergic->click();
    EXPECT_TRUE(reasonDialogSeen);
    EXPECT_EQ(column("Allergic"), (std::vector<std::string>{"1", "1", "1", "1", "0"}));
    EXPECT_EQ(column("AllergicHistory"), (std::vector<std::string>{"1", "1", "1", "0", "0"}));
    EXPECT_EQ(n.FlexGrid.Row(), 1);
    EXPECT_EQ(n.FlexGrid.cellAt(1, col::kNoteCol).picture, n.ImageList1.ListImages(col::kWarning));
    EXPECT_EQ(n.FlexGrid.cellAt(1, col::kHistoryCol).picture, n.ImageList1.ListImages(col::kHistory));
    EXPECT_EQ(panel(n), productPanel("Alvedon", "Ta med mat\nej på kvällen", true, "Dr Ek - " + kEarlier, "A1", true));
    EXPECT_TRUE(app.boxes.shown.empty());
}

// Avbryt returns the box to its state before the click, whether that was ticked (B1) or not (A1),
// and the file stays unchanged.
TEST_F(NotesWindow, CancellingTheReasonPutsTheBoxBack) {
    frmExtendedInfo& n = openNotes();
    const std::string before = test::readFile(path());
    for (int row : {1, 2}) {
        choose(n, row);
        const bool was = n.chkAllergic->isChecked();
        answerReason("", false);
        n.chkAllergic->click();
        EXPECT_TRUE(reasonDialogSeen);
        EXPECT_EQ(n.chkAllergic->isChecked(), was) << row;
    }
    EXPECT_TRUE(test::readFile(path()) == before);
}

// C1 has only a warning. Once the warning is cleared it leaves the list, the current row stays 3
// on an empty row, and an empty reason is still recorded.
TEST_F(NotesWindow, RemovingTheWarningOfAMedicineWithoutNoteDropsItsRow) {
    frmExtendedInfo& n = openNotes();
    choose(n, 3);
    answerReason("");
    n.chkAllergic->click();
    EXPECT_EQ(n.FlexGrid.TextMatrix(3, col::kIdCol), "");
    EXPECT_EQ(n.FlexGrid.Row(), 3);
    EXPECT_EQ(n.FlexGrid.HighLight(), 1);
    EXPECT_EQ(panel(n), emptyPanel());
    const std::vector<xml::Node> entries = patient::HistoryEntries(stored(), "R3");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].child("AllergicInfoHistory").text(), "");
}

// ---- Ways out ----

TEST_F(NotesWindow, ReturnShowsThePatientWindowWithWhatChanged) {
    frmExtendedInfo& n = openNotes();
    QPointer<frmExtendedInfo> window(&n);
    choose(n, 2);
    QTest::keyClicks(n.Text2, QStringLiteral("x"));
    n.cmdClose->click();
    flush();
    EXPECT_TRUE(window.isNull());
    frmShowPatient& patient = hub->showPatient();
    EXPECT_TRUE(patient.Visible());
    EXPECT_EQ(patient.FlexGrid.Row(), 1);
    EXPECT_EQ(patient.FlexGrid.HighLight(), 1);
    EXPECT_EQ(column("ExtendedMedicalInfo")[1], "xHjärtklappning");
    EXPECT_EQ(hub->extendedInfoState().pPnr, kPnr);
    EXPECT_TRUE(app.boxes.shown.empty());
}

// Without the patient file, Return reports the error number and text and keeps the notes window in
// place of the patient window.
TEST_F(NotesWindow, ReturnWithoutThePatientFileStaysInTheNotesWindow) {
    frmExtendedInfo& n = openNotes();
    std::filesystem::remove(path());
    n.cmdClose->click();
    flush();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "-2147220985 Patientens fil saknas.");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
    EXPECT_TRUE(hub->extendedInfo().Visible());
    EXPECT_FALSE(hub->showPatient().Visible());
}

// The history of Bricanyl (R2) and of another medicine, for checking which list shows.
std::string twoHistories() {
    // R1's entry is included so the tests can tell that only R2's history is listed.
    return test::historyXml("R1", "0", "Annat") + test::historyXml("R2", "1", "Utslag");
}

// The reasons the history window lists, top down.
std::vector<std::string> reasons(const frmAllergicHistory& h) {
    // The grid keeps empty rows, so rows with an empty reason are skipped and only real entries
    // are counted.
    std::vector<std::string> out;
    for (int r = 1; r < h.FlexGrid.Rows(); ++r)
        if (!h.FlexGrid.TextMatrix(r, grid::history::kReasonCol).empty())
            out.push_back(h.FlexGrid.TextMatrix(r, grid::history::kReasonCol));
    return out;
}

// Either mouse button on B1's history icon opens the history modeless, beside a notes window that
// stays visible.
TEST_F(NotesWindow, TheHistoryIconOpensTheHistoryBesideTheWindow) {
    write(products(), twoHistories());
    frmExtendedInfo& n = openNotes();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        press(*n.FlexGridCtl, 2, col::kHistoryCol, button);
        ASSERT_TRUE(hub->historyExists());
        frmAllergicHistory& history = hub->history();
        EXPECT_TRUE(history.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(history.Frame1->title().toStdString(), "Historik för överkänslighet: " + medicine("Bricanyl"));
        EXPECT_EQ(reasons(history), std::vector<std::string>{"Utslag"});
        EXPECT_TRUE(n.Visible());
        history.cmdBack_Click();
        flush();
    }
    // Column 0 of a row without "H" or of the header, and column 1, open nothing.
    press(*n.FlexGridCtl, 1, col::kHistoryCol);
    press(*n.FlexGridCtl, 0, col::kHistoryCol);
    press(*n.FlexGridCtl, 2, col::kNoteCol);
    EXPECT_FALSE(hub->historyExists());
    EXPECT_TRUE(app.boxes.shown.empty());
}

// The Historik button shows the chosen medicine's history modally. The hook answers it from inside
// the modal loop, and after the flush the window is gone.
TEST_F(NotesWindow, HistoryButtonShowsTheHistoryModal) {
    write(products(), twoHistories());
    frmExtendedInfo& n = openNotes();
    choose(n, 2);
    bool seen = false;
    test::whenModalOpens([&](QWidget* w) {
        auto* history = qobject_cast<frmAllergicHistory*>(w);
        ASSERT_NE(history, nullptr);
        seen = true;
        EXPECT_EQ(history->Frame1->title().toStdString(), "Historik för överkänslighet: " + medicine("Bricanyl"));
        EXPECT_EQ(reasons(*history), std::vector<std::string>{"Utslag"});
        history->cmdBack->click();
    });
    n.cmdAllergicHistory->click();
    EXPECT_TRUE(seen);
    flush();
    EXPECT_FALSE(hub->historyExists());
}

// When a history window is already open beside the notes window, the button refills that window
// with the chosen medicine and returns without starting a modal loop.
TEST_F(NotesWindow, HistoryButtonWithTheHistoryOpenBesideRefillsItAndGoesOn) {
    frmExtendedInfo& n = openNotes();
    press(*n.FlexGridCtl, 2, col::kHistoryCol);
    frmAllergicHistory& history = hub->history();
    ASSERT_TRUE(history.isVisible());
    choose(n, 1);
    // Should it block after all, the guard lets it go.
    bool blocked = false;
    // The timer can fire only if an event loop runs. A modal loop would let it hide the dialog and
    // record the block, so the test fails and does not hang.
    QTimer guard;
    guard.setInterval(10);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            blocked = true;
            modal->hide();
        }
    });
    guard.start();
    n.cmdAllergicHistory_Click();
    EXPECT_FALSE(blocked);
    EXPECT_TRUE(history.isVisible());
    EXPECT_EQ(history.Frame1->title().toStdString(), "Historik för överkänslighet: " + medicine("Alvedon"));
    EXPECT_TRUE(app.boxes.shown.empty());
}
