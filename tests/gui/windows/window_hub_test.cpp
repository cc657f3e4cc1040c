#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/patient_files.h"
#include "gui/windows/frm_allergic_history.h"
#include "gui/windows/frm_main.h"
#include "gui/windows/frm_medical_note.h"
#include "gui/windows/window_hub.h"
#include "hub_fixture.h"
#include "idle_memory.h"
#include "patient_windows.h"
#include "platform/memory.h"
#include "records/medicine_grids.h"

using namespace vistrel;

using HubServices = test::HubFixture;
using PatientWindowsLeft = test::PatientWindows;
using test::idleBytes;

// A hub missing a service refuses to come into being, so that no test runs
// the real import, folder picker or browser by forgetting one.
TEST_F(HubServices, TheHubTakesEveryServiceFromItsCaller) {
    const std::function<void(GuiServices&)> forget[] = {
        [](GuiServices& s) { s.readFolder = nullptr; }, [](GuiServices& s) { s.folderPicker.reset(); },
        [](GuiServices& s) { s.systemInfo.reset(); },   [](GuiServices& s) { s.density.reset(); },
        [](GuiServices& s) { s.browser.reset(); },      [](GuiServices& s) { s.pause.reset(); },
    };
    for (const auto& one : forget) {
        GuiServices s = services();
        one(s);
        EXPECT_THROW(WindowHub(app.ctx, s), std::invalid_argument);
    }
    EXPECT_NO_THROW(WindowHub(app.ctx, services()));
}

namespace {

using test::productXml;
namespace col = grid::medication;

// What becomes of the document the patient window opened with.
enum class Kept {
    LetGo,     // no window shows the patient
    Same,      // still shown, and nothing parsed the file again
    Replaced,  // still shown: a change saved the file and kept what it saved
};

// A road through the patient windows after the patient window has opened.
struct Road {
    const char* what;
    std::function<void(test::PatientWindows&, frmShowPatient&)> steps;
    Kept kept;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.what; }

void newPatient(test::PatientWindows&, frmShowPatient& p) { p.cmdNyPatient->click(); }

void openHistory(test::PatientWindows& t, frmShowPatient& p) {
    p.FlexGrid.setRow(2);  // Waran, with a history
    p.FlexGrid_SelChange();
    p.cmdAllergicHistory->click();
    ASSERT_TRUE(t.hub->history().isVisible());
}

const Road kRoads[] = {
    {"Välj ny patient", newPatient, Kept::LetGo},
    {"Escape", [](test::PatientWindows&, frmShowPatient& p) { QTest::keyClick(&p, Qt::Key_Escape); }, Kept::LetGo},
    {"the file gone, the check box back to the search",
     [](test::PatientWindows& t, frmShowPatient& p) {
         std::remove(t.path().c_str());
         p.chkMode->click();
         ASSERT_TRUE(t.hub->search().Visible());
     },
     Kept::LetGo},
    {"Välj ny patient beside the history window",
     [](test::PatientWindows& t, frmShowPatient& p) {
         openHistory(t, p);
         newPatient(t, p);
     },
     Kept::Same},
    {"the history window closed after Välj ny patient",
     [](test::PatientWindows& t, frmShowPatient& p) {
         openHistory(t, p);
         newPatient(t, p);
         t.hub->history().cmdBack->click();
     },
     Kept::LetGo},
    {"the history window closed beside the patient window",
     [](test::PatientWindows& t, frmShowPatient& p) {
         openHistory(t, p);
         t.hub->history().cmdBack->click();
     },
     Kept::Same},
    {"the notes window and back",
     [](test::PatientWindows& t, frmShowPatient& p) {
         p.cmdNote->click();
         t.hub->extendedInfo().cmdClose->click();
         ASSERT_TRUE(p.Visible());
     },
     Kept::Same},
    {"the details dialog",
     [](test::PatientWindows&, frmShowPatient& p) {
         test::whenModalOpens([](QWidget* d) { d->close(); });
         p.cmdPatInfo->click();
     },
     Kept::Same},
    {"a medicine taken out and its note saved",
     [](test::PatientWindows& t, frmShowPatient& p) {
         test::whenModalOpens([](QWidget* d) { qobject_cast<frmMedicalNote*>(d)->cmdSave->click(); });
         t.press(*p.FlexGridCtl, 1, col::kTickCol);
         ASSERT_FALSE(t.hub->medicalNoteExists());
     },
     Kept::Replaced},
};

struct KeptDocument : test::PatientWindows, ::testing::WithParamInterface<Road> {};

}  // namespace

// The patient's parsed document (hundreds of megabytes for a long list) is
// kept while a window shows the patient, and let go once none does.
TEST_P(KeptDocument, IsLetGoOnceNoWindowShowsThePatient) {
    write(productXml({{"ID", "S1_a"}, {"ExtendedMedicalInfo", "Tål ej laktos"}}) +
              productXml({{"ID", "S1_b"}, {"RegNr", "1002"}, {"ProductName", "Waran"}, {"AllergicHistory", "1"}}),
          test::historyXml("1002", "1", "Utslag"));
    frmShowPatient& p = openPatient();
    // The window's own: the file has not changed since.
    const std::weak_ptr<const xml::Document> opened = patient::PatientFiles(app.ctx).load(test::kPnr);
    GetParam().steps(*this, p);
    flush();
    EXPECT_EQ(app.ctx.patientFiles.keeps(), GetParam().kept != Kept::LetGo);
    if (GetParam().kept == Kept::Same) {
        EXPECT_FALSE(opened.expired());
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, KeptDocument, ::testing::ValuesIn(kRoads));

// The memory a large patient took goes back to the system once no window
// shows the patient, but for what an ordinary patient needs, with the
// allocator kept as the program keeps it.
TEST_F(PatientWindowsLeft, LeavingALargePatientHandsItsMemoryBack) {
    tuneAllocator();
    const long before = idleBytes();  // the libraries' pages among them
    write(productXml({{"ID", "S1_a"}, {"ExtendedMedicalInfo", std::string(100 << 20, 'x')}}));
    openPatient().cmdNyPatient->click();
    flush();
    const long kept = idleBytes() - before;
    EXPECT_LT(kept, static_cast<long>(kFreedMemoryKept) + (16L << 20)) << "bytes kept: " << kept;
}

// An opening from the search list that fails once the file was read leaves
// the user in the search window: nothing shows the patient.
TEST_F(PatientWindowsLeft, AFailedOpeningFromTheListLetsTheDocumentGo) {
    // The entry's flag reads as no number: the grid's fill fails after the load.
    write(productXml({{"ID", "S1_a"}, {"Allergic", "x"}}));
    frmMain& search = hub->search();
    search.Show();
    search.txtSearch->setText(QString::fromStdString(test::kPnr.substr(0, 4)));
    search.cmdSearchPat_Click();
    search.cmdSelPat_Click();
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_TRUE(search.Visible());
    EXPECT_FALSE(app.ctx.patientFiles.keeps());
}
