/*
 * Exercises the patient window: loading a patient file into its label line and medicine grid,
 * showing the details of the selected row, and grid presses that take medicines out, put them
 * back, open the note window or do nothing. The fixture's open() follows the search window's
 * route: read the folder, select row 1, raise the selection event, then show the window. Many
 * tests rewrite or remove the file after loading, to see how a click that meets changed content is
 * reported. The last tests cover the hand-off to the browser page and the heartbeat's imports
 * while the window is open.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/errors.h"
#include "gui/windows/frm_extended_info.h"
#include "gui/windows/frm_main.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/frm_pat_info.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/main_app.h"
#include "gui/look/twips.h"
#include "hub_fixture.h"
#include "platform/error.h"
#include "records/medicine_grids.h"

using namespace vistrel;
using test::productXml;
namespace col = grid::medication;

namespace {

// The patient that every test writes and opens; the other numbers used below name files that are
// missing or written separately.
const std::string kPnr = "191212121212";

struct PatientWindow : test::HubFixture {
    // The hub's patient window; after unloadShowPatient the next call gives a new one, as the
    // density test relies on.
    frmShowPatient& window() { return hub->showPatient(); }

    // Opens the patient as the search window's list road does.
    frmShowPatient& open(const std::string& pnr = kPnr) {
        frmShowPatient& w = window();
        w.ReadPatientFolder(pnr);
        // Selecting row 1 and raising the selection event by hand fills the detail box before the
        // window is shown.
        w.FlexGrid.setRow(1);
        w.FlexGrid_SelChange();
        w.Show();
        return w;
    }
    std::string cell(int row, int c) { return window().FlexGrid.TextMatrix(row, c); }
    // Reads the patient file through test::readPatient, giving text in which the tests search for
    // elements.
    std::string plainFile() { return test::readPatient(patientPath(kPnr)); }
    static std::string label(QLabel* l) { return l->text().toStdString(); }
};

// Three entries: current Alvedon with a note, current Waran with a warning
// and history, Omeprazol taken out.
std::string threeProducts() {
    return productXml({{"ID", "S1_a"}, {"RegNr", "1001"}, {"ExtendedMedicalInfo", "Tål ej laktos"},
                       {"InsertedBy", "Dr Ek"}, {"InsertedTimestamp", "2024-01-02 10:00:00"}}) +
           productXml({{"ID", "S1_b"}, {"RegNr", "1002"}, {"ProductName", "Waran"}, {"ATCcode", "B01AA03"},
                       {"Allergic", "1"}, {"AllergicHistory", "1"}}) +
           productXml({{"ID", "S0_c"}, {"RegNr", "1003"}, {"ProductName", "Omeprazol"}, {"Checked", "0"},
                       {"TakenOutBy", "Dr Berg"}, {"TakenOutTimestamp", "2024-02-03 11:00:00"}});
}

}  // namespace

TEST_F(PatientWindow, LoadsThePatientLineTheRowsAndTheNoteButtons) {
    writePatientFile(kPnr, "Söderström", threeProducts(), "");
    frmShowPatient& w = open();
    EXPECT_EQ(label(w.txtPnr), kPnr);
    EXPECT_EQ(label(w.txtFName), " Söderström");  // the blank stands without a first name
    EXPECT_EQ(cell(1, col::kIdCol), "S1_a");
    EXPECT_EQ(cell(2, col::kIdCol), "S1_b");
    EXPECT_EQ(cell(3, col::kIdCol), "S0_c");  // taken out, after the current ones
    // Row 4 is past the three entries and stays empty.
    EXPECT_EQ(cell(4, col::kIdCol), "");
    // The warning button shows because Waran carries a warning.
    EXPECT_TRUE(w.cmdExtInfo->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdNote->isVisibleTo(&w));
    EXPECT_EQ(label(w.txtLoggedIn), "Dr Test");
}

TEST_F(PatientWindow, TextsFromTheFileAndTheLoginShowAsTheyStand) {
    // Markup in the signature must come out as literal text.
    app.ctx.login.gSignature = "Dr <i>Test</i>";
    // Entities are decoded exactly once, so "&lt;b&gt;" shows as "<b>" and "&amp;lt;" as "&lt;",
    // while CDATA content shows verbatim.
    writePatientFile(kPnr, "Söder&lt;b&gt;x&lt;/b&gt;",
                     productXml({{"ID", "S1_a"}, {"InsertedBy", "A &amp;lt; B"}, {"TakenOutBy", "<![CDATA[<u>Berg</u>]]>"}}),
                     "<![CDATA[<b>Anna</b>]]>");
    frmShowPatient& w = open();
    const std::pair<QLabel*, std::string> labels[] = {
        {w.txtFName, "<b>Anna</b> Söder<b>x</b>"},
        {w.Label12, "A &lt; B"},
        {w.Label13, "<u>Berg</u>"},
        {w.txtLoggedIn, "Dr <i>Test</i>"},
    };
    for (const auto& [l, text] : labels) {
        SCOPED_TRACE(text);
        EXPECT_EQ(label(l), text);
        // Plain-text format keeps the tags from being rendered as rich text.
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    QStringList shown;
    test::whenModalOpens([&](QWidget* modal) {
        auto* d = qobject_cast<frmPatInfo*>(modal);
        ASSERT_NE(d, nullptr);
        // Only plain-text labels are collected, so an equal list proves that all four are plain
        // text and show the markup literally.
        for (QLabel* l : {d->txtPnr, d->txtName, d->txtAddress, d->txtZipCity})
            if (l->textFormat() == Qt::PlainText)
                shown << l->text();
    });
    w.cmdPatInfo->click();
    EXPECT_EQ(shown, (QStringList{QString::fromStdString(kPnr), QStringLiteral("<b>Anna</b> Söder<b>x</b>"),
                                  QStringLiteral("Storgatan 1"), QStringLiteral("111 22 Exempelstad")}));
}

TEST_F(PatientWindow, TheWarningButtonCountsMedicinesNotListed) {
    writePatientFile(kPnr, "Ek",
                     productXml({{"ID", "1"}}) + productXml({{"ID", "2"}, {"Checked", "0"}, {"Allergic", "1"}}));
    frmShowPatient& w = window();
    // With the box cleared, only current entries are listed; ReadPatientFolder alone loads the
    // grid without selecting a row.
    w.chkMode->setChecked(false);
    w.ReadPatientFolder(kPnr);
    EXPECT_EQ(cell(2, col::kIdCol), "");  // the taken-out one is not listed
    // The only warning is on the unlisted, taken-out entry, yet the warning button still shows.
    EXPECT_TRUE(w.cmdExtInfo->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdNote->isVisibleTo(&w));
}

TEST_F(PatientWindow, TheDetailsFollowTheSelectedRow) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    // Row 1: a note, no warning, no history.
    EXPECT_EQ(w.Frame1->title().toStdString(), "Alvedon Tablett 500 mg Bolaget AB, ordinerat av: Dr Svensson");
    EXPECT_EQ(label(w.Label12), "Dr Ek");
    EXPECT_EQ(label(w.Label16), "2024-01-02 10:00:00");
    EXPECT_FALSE(w.Label11->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdAllergicHistory->isVisibleTo(&w));
    EXPECT_EQ(w.FlexGrid.HighLight(), 1);

    // Row 2: the warning line and the history button.
    w.FlexGrid.setRow(2);
    w.FlexGrid_SelChange();
    EXPECT_TRUE(w.Label11->isVisibleTo(&w));
    EXPECT_TRUE(w.Image1->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdAllergicHistory->isVisibleTo(&w));

    // Row 3: no warning line; the warning button stays, another medicine has one.
    w.FlexGrid.setRow(3);
    w.FlexGrid_SelChange();
    EXPECT_FALSE(w.Label11->isVisibleTo(&w));
    EXPECT_TRUE(w.cmdExtInfo->isVisibleTo(&w));
    EXPECT_EQ(label(w.Label13), "Dr Berg");
    EXPECT_EQ(label(w.Label17), "2024-02-03 11:00:00");

    // An empty row empties the box but leaves the warning line as it was.
    w.FlexGrid.setRow(2);
    w.FlexGrid_SelChange();
    // Row 5 has no entry.
    w.FlexGrid.setRow(5);
    w.FlexGrid_SelChange();
    EXPECT_EQ(w.Frame1->title(), QString());
    EXPECT_EQ(label(w.Label12), "");
    EXPECT_EQ(label(w.Label13), "");
    EXPECT_FALSE(w.cmdAllergicHistory->isVisibleTo(&w));
    EXPECT_TRUE(w.Label11->isVisibleTo(&w));
}

TEST_F(PatientWindow, AMissingOrDamagedFileLeavesTheWindowAsItWas) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    // Neither a missing number nor an unreadable file changes what the window shows; each call
    // raises its own error.
    EXPECT_EQ(test::errorOf([&] { w.ReadPatientFolder("000000000000"); }), errPatientFileMissing);
    // A file of arbitrary text is reported as a damaged patient file, not as a missing one.
    test::writeFile(patientPath("111111111111"), "not scrambled");
    EXPECT_EQ(test::errorOf([&] { w.ReadPatientFolder("111111111111"); }), errPatientFile);
    EXPECT_EQ(label(w.txtPnr), kPnr);
    EXPECT_EQ(cell(1, col::kIdCol), "S1_a");
}

TEST_F(PatientWindow, AClickOnAnEmptyBoxPutsTheMedicineBackWithAStamp) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    // A fixed clock makes the stamp predictable: {2024, 11, 3, 7, 5, 9} is written zero-padded as
    // "2024-11-03 07:05:09".
    app.clock.set(DateTime{2024, 11, 3, 7, 5, 9});
    // Row 3 is the taken-out Omeprazol, whose tick box is empty.
    press(*w.FlexGridCtl, 3, col::kTickCol);
    EXPECT_TRUE(app.boxes.shown.empty()) << app.boxes.shown[0].text;
    const std::string file = plainFile();
    EXPECT_NE(file.find("<ID>S0_c</ID>"), std::string::npos);
    const std::string entry = file.substr(file.find("<ID>S0_c</ID>"));
    // The first Checked after this entry's ID is its own, and it is now 1.
    EXPECT_EQ(entry.find("<Checked>1</Checked>"), entry.find("<Checked>"));
    EXPECT_NE(entry.find("<InsertedBy>Dr Test</InsertedBy><InsertedTimestamp>2024-11-03 07:05:09</InsertedTimestamp>"),
              std::string::npos);
    // Both stamps stay: who took it out before is kept.
    EXPECT_NE(entry.find("<TakenOutBy>Dr Berg</TakenOutBy>"), std::string::npos);
    // The grid was rebuilt and the product's row selected: now among the current ones.
    EXPECT_EQ(cell(3, col::kIdCol), "S0_c");
    // S0_c is now the last current entry, so it stays in row 3 and is selected there.
    EXPECT_EQ(w.FlexGrid.Row(), 3);
    EXPECT_EQ(w.Frame1->title().toStdString().rfind("Omeprazol", 0), 0u);
}

TEST_F(PatientWindow, TakingOutChangesTheFileAndTheGrid) {
    writePatientFile(kPnr, "Ek", threeProducts() + productXml({{"ID", "S0_d"}, {"RegNr", "1001"}}));
    frmShowPatient& w = open();
    app.clock.set(DateTime{2024, 11, 3, 7, 5, 9});
    w.updateMedicalList("S1_a", kPnr);
    const std::string file = plainFile();
    // Limits the search to 1200 characters from S1_a's ID onward, so the stamps found belong to
    // that entry rather than to later ones.
    const std::string entry = file.substr(file.find("<ID>S1_a</ID>"), 1200);
    EXPECT_NE(entry.find("<Checked>0</Checked>"), std::string::npos);
    EXPECT_NE(entry.find("<TakenOutBy>Dr Test</TakenOutBy><TakenOutTimestamp>2024-11-03 07:05:09</TakenOutTimestamp>"),
              std::string::npos);
    // Only that entry: the other of the same medicine stays current.
    const std::string other = file.substr(file.find("<ID>S0_d</ID>"));
    EXPECT_NE(other.find("<Checked>1</Checked>"), std::string::npos);
    EXPECT_EQ(cell(1, col::kIdCol), "S1_b");  // reloaded: current ones first
}

TEST_F(PatientWindow, PressesThatTouchNothing) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    const std::string before = test::readFile(patientPath(kPnr));
    struct Case {
        const char* name;
        int row, col;
        Qt::MouseButton button;
    };
    // Each case presses a spot that must neither write, show a box, hide the window nor open the
    // history or note window: wrong buttons, the header, an empty row, picture columns without a
    // picture, and the medicine text.
    const Case cases[] = {
        {"right button on a tick box", 1, col::kTickCol, Qt::RightButton},
        {"middle button on a tick box", 1, col::kTickCol, Qt::MiddleButton},
        {"header of the tick column", 0, col::kTickCol, Qt::LeftButton},
        {"tick box of an empty row", 6, col::kTickCol, Qt::LeftButton},
        {"note column of a row without picture", 3, col::kNoteCol, Qt::LeftButton},
        {"history column of a row without picture", 1, col::kHistoryCol, Qt::LeftButton},
        {"the medicine text", 1, col::kMedicineCol, Qt::LeftButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(*w.FlexGridCtl, c.row, c.col, c.button);
        // The file is compared byte for byte after each case.
        EXPECT_EQ(test::readFile(patientPath(kPnr)), before);
        EXPECT_TRUE(app.boxes.shown.empty());
        EXPECT_TRUE(w.Visible());
        EXPECT_FALSE(hub->historyExists());
        EXPECT_FALSE(hub->medicalNoteExists());
    }
}

TEST_F(PatientWindow, AFailedClickIsReportedByItsDescription) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    // The file vanishes after loading, so the write of the tick press fails and is reported in a
    // critical box.
    std::remove(patientPath(kPnr).c_str());
    press(*w.FlexGridCtl, 1, col::kTickCol);
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_EQ(app.boxes.shown[0].text.rfind("Filen hittades inte", 0), 0u) << app.boxes.shown[0].text;
}

TEST_F(PatientWindow, ASelectionTheFileCannotFillIsReportedByTheGridsOwnEvent) {
    struct Case {
        const char* name;
        std::string fileAfterLoad;
    };
    // In each case the file is rewritten after loading, so that filling the details of row 2
    // fails.
    const Case cases[] = {
        {"an entry lacking an element", productXml({{"ID", "S1_a"}, {"RegNr", "1001"}}) +
                                            productXml({{"ID", "S1_b"}, {"ProductName", "Waran"}}, {"PrescribedBy"})},
        {"a product that left the file", productXml({{"ID", "S1_a"}, {"RegNr", "1001"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.boxes.shown.clear();
        writePatientFile(kPnr, "Ek", threeProducts());
        frmShowPatient& w = open();
        writePatientFile(kPnr, "Ek", c.fileAfterLoad);
        // A press on the medicine text selects row 2 through the grid itself, and the failure
        // arrives as that event's box: a number before the platform text, with no icon.
        press(*w.FlexGridCtl, 2, col::kMedicineCol);  // the user's own selection
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text, "91 " + platformDescription(err::kObjectNotSet));
        EXPECT_EQ(app.boxes.shown[0].icon, Icon::None);
        EXPECT_TRUE(w.Visible());
    }
}

TEST_F(PatientWindow, TakingOutWithoutTheTakenOutListedSelectsRowOneBehindTheNote) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    w.chkMode->click();  // clears it: only the current ones
    int rowBehind = -1;
    std::string noteTitle;
    // Looks at the patient window while the note is open modally, then saves so the press can
    // return.
    test::whenModalOpens([&](QWidget* modal) {
        rowBehind = w.FlexGrid.Row();
        noteTitle = w.Frame1->title().toStdString();
        qobject_cast<frmMedicalNote*>(modal)->cmdSave->click();
    });
    press(*w.FlexGridCtl, 2, col::kTickCol);
    // With only current entries listed, taking out row 2 leaves S1_a as the only row, and it is
    // selected behind the note.
    EXPECT_EQ(rowBehind, 1);
    EXPECT_EQ(noteTitle.rfind("Alvedon", 0), 0u);
    // S1_b stays in the file; only its Checked changed.
    EXPECT_NE(plainFile().find("<ID>S1_b</ID>"), std::string::npos);
    EXPECT_EQ(cell(1, col::kIdCol), "S1_a");
    EXPECT_EQ(cell(2, col::kIdCol), "");  // taken out, no longer listed
}

TEST_F(PatientWindow, TwoEntriesWithTheSameIdToggleTheFirstTheNewest) {
    // Two entries share one ID and RegNr, and both are taken out.
    writePatientFile(kPnr, "Ek", productXml({{"ID", "S1_x"}, {"RegNr", "1001"}, {"Checked", "0"}}) +
                                     productXml({{"ID", "S1_x"}, {"RegNr", "1001"}, {"Checked", "0"}}));
    frmShowPatient& w = open();
    // Row 2 is pressed, yet the first entry in the file is the one changed.
    press(*w.FlexGridCtl, 2, col::kTickCol);  // the second row, same ID
    EXPECT_TRUE(app.boxes.shown.empty());
    const std::string file = plainFile();
    const std::size_t first = file.find("<Checked>"), second = file.find("<Checked>", first + 1);
    // Twenty characters span exactly "<Checked>1</Checked>": 9 for the opening tag, 1 for the
    // value and 10 for the closing tag.
    EXPECT_EQ(file.substr(first, 20), "<Checked>1</Checked>");
    EXPECT_EQ(file.substr(second, 20), "<Checked>0</Checked>");
}

TEST_F(PatientWindow, ANoteThatCannotBeReadAfterTakingOutLeavesTheToggleAndOpensNothing) {
    writePatientFile(kPnr, "Ek", productXml({{"ID", "S1_a"}}) + productXml({{"ID", "S1_b"}, {"ProductName", "Waran"}}));
    frmShowPatient& w = open();
    // Since row 1 was shown its entry has lost who prescribed it, which the note window reads.
    writePatientFile(kPnr, "Ek", productXml({{"ID", "S1_a"}}, {"PrescribedBy"}) +
                                     productXml({{"ID", "S1_b"}, {"ProductName", "Waran"}}));
    // The note window has no close box: only its buttons let it go.
    test::UnexpectedModal note([](QWidget* w) { qobject_cast<frmMedicalNote*>(w)->cmdSave->click(); });
    press(*w.FlexGridCtl, 1, col::kTickCol);  // the current row: no new selection
    ASSERT_EQ(app.boxes.shown.size(), 1u) << app.boxes.shown[0].text;
    // The failure is reported with only the platform description and the critical icon, and no
    // note window opens; the take-out written before it stays.
    EXPECT_EQ(app.boxes.shown[0].text, platformDescription(err::kObjectNotSet));
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_FALSE(note.seen);
    const std::string file = plainFile();
    const std::string entry = file.substr(file.find("<ID>S1_a</ID>"));
    EXPECT_EQ(entry.find("<Checked>0</Checked>"), entry.find("<Checked>"));  // the toggle stays
}

TEST_F(PatientWindow, TheWarningButtonOpensTheNotesWindowInItsPlace) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    ASSERT_TRUE(w.cmdExtInfo->isVisibleTo(&w));
    // The button hands over: the notes window opens on the first row's product and the patient
    // window hides.
    w.cmdExtInfo->click();
    EXPECT_TRUE(app.boxes.shown.empty());
    EXPECT_TRUE(hub->extendedInfo().Visible());
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(hub->extendedInfo().noteProductId(), "S1_a");
}

TEST_F(PatientWindow, TheBackgroundPictureFollowsTheScreenDensity) {
    // At 15 twips per pixel Image2 shows; at any other density Image3 shows.
    for (int twips : {15, 12}) {
        SCOPED_TRACE(twips);
        // The old window is unloaded and flushed, so window() builds a new one that reads the new
        // density.
        hub->unloadShowPatient();
        flush();
        density->twips = twips;
        frmShowPatient& w = window();
        EXPECT_EQ(w.Image2->isVisibleTo(&w), twips == 15);
        EXPECT_EQ(w.Image3->isVisibleTo(&w), twips != 15);
    }
}

TEST_F(PatientWindow, TheCheckBoxReloadsWithOrWithoutTheMedicinesTakenOut) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmShowPatient& w = open();
    w.chkMode->click();  // clears it
    EXPECT_EQ(cell(3, col::kIdCol), "");
    // After the reload, row 1 is selected and its details are shown.
    EXPECT_EQ(w.FlexGrid.Row(), 1);
    EXPECT_EQ(w.Frame1->title().toStdString().rfind("Alvedon", 0), 0u);
    w.chkMode->click();
    EXPECT_EQ(cell(3, col::kIdCol), "S0_c");
}

TEST_F(PatientWindow, TheCheckBoxOnAFileGoneReturnsToTheSearch) {
    writePatientFile(kPnr, "Ek", threeProducts());
    // The search text is set and the search window hidden, so that the return to it can be seen.
    hub->search().txtSearch->setText(QStringLiteral("1912"));
    hub->search().Hide();
    open();
    std::remove(patientPath(kPnr).c_str());
    // Reloading with the file gone reports it, shows the search window again and drops the patient
    // window.
    window().chkMode->click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Patientens fil saknas.");
    EXPECT_EQ(app.boxes.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(hub->search().Visible());
    EXPECT_FALSE(hub->showPatientExists());
}

TEST_F(PatientWindow, NewPatientGoesBackToTheSearchAsItWasLeft) {
    writePatientFile(kPnr, "Ek", threeProducts());
    frmMain& search = hub->search();
    search.txtSearch->setText(QStringLiteral("1912"));
    // Searches and picks the patient through the search window, which hides it and opens the
    // patient window.
    search.cmdSearchPat_Click();
    search.cmdSelPat_Click();
    ASSERT_FALSE(search.Visible());
    QPointer<frmShowPatient> old = &window();
    old->chkMode->click();  // a state the next window does not keep

    QTest::keyClick(old.data(), Qt::Key_Escape);  // the cancel button
    EXPECT_TRUE(search.Visible());
    EXPECT_EQ(search.txtSearch->text(), QStringLiteral("1912"));
    EXPECT_EQ(search.List1->count(), 1);
    EXPECT_FALSE(hub->showPatientExists());
    flush();
    // Only after flush() is the old window object deleted.
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(window().chkMode->isChecked());  // a new window, loaded anew
    EXPECT_FALSE(window().Visible());
}

// A pause in which the heartbeat ticks ten times.
struct TickingPause : Pause {
    // Runs in place of each pause; the test sets it to tick the heartbeat.
    std::function<void()> during;
    void pause(int) override { during(); }
};

TEST_F(PatientWindow, OrderingHandsThePatientToThePageWithTheHeartbeatQuiet) {
    writePatientFile(kPnr, "Ek", threeProducts());
    auto ticking = std::make_shared<TickingPause>();
    // The hub is rebuilt with the ticking pause, after the old hub is destroyed and pending work
    // flushed.
    hub.reset();
    flush();
    GuiServices withTicks = services();
    withTicks.pause = ticking;
    hub = std::make_unique<WindowHub>(app.ctx, withTicks);
    mainApp& main = hub->mainWindow();
    auto tenTicks = [&main] {
        for (int i = 0; i < 10; ++i)
            main.heartbeat().Timer1_Timer();
    };
    // -1 marks that no pause ran.
    int importsDuringWait = -1;
    ticking->during = [&] {
        tenTicks();
        importsDuringWait = imports;
    };
    browser->loadingReads = 2;

    open().cmdSend->click();
    // Ten ticks during the wait import nothing: the heartbeat stays quiet while the patient is
    // handed over.
    EXPECT_EQ(importsDuringWait, 0);
    // The patient document goes into the page's txtXml field and holds only the current entries.
    ASSERT_EQ(browser->fields.count("/txtXml"), 1u);
    const std::string& doc = browser->fields["/txtXml"];
    EXPECT_NE(doc.find("<ID>S1_a</ID>"), std::string::npos);
    EXPECT_NE(doc.find("<ID>S1_b</ID>"), std::string::npos);
    EXPECT_EQ(doc.find("<ID>S0_c</ID>"), std::string::npos);  // taken out
    // Ten ticks after the hand-off are enough for one import.
    tenTicks();
    EXPECT_EQ(imports, 1);  // after the hand-off the heartbeat imports again
}

TEST_F(PatientWindow, TheHeartbeatsFirstLookMakesTheWindowHidden) {
    EXPECT_FALSE(hub->showPatientExists());
    // Asking whether the hub is visible is what creates the patient window here; it comes up
    // hidden, at px(200) from the top and px(250) from the left.
    EXPECT_FALSE(hub->isVisible());
    EXPECT_TRUE(hub->showPatientExists());
    EXPECT_FALSE(window().Visible());
    EXPECT_EQ(window().Top(), px(200));
    EXPECT_EQ(window().Left(), px(250));

    writePatientFile(kPnr, "Ek", threeProducts());
    open();
    // A new entry is put in front of the three, and importResult is set to true before the
    // heartbeat ticks.
    writePatientFile(kPnr, "Ek", productXml({{"ID", "S2_new"}}) + threeProducts());
    importResult = true;
    mainApp& main = hub->mainWindow();
    for (int i = 0; i < 10; ++i)
        main.heartbeat().Timer1_Timer();
    EXPECT_EQ(imports, 1);
    // Row 1 now holds the new entry, so the open window reloaded after the import.
    EXPECT_EQ(cell(1, col::kIdCol), "S2_new");  // the visible window reloaded
}
