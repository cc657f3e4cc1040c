// The whole loop on one machine, with the real browser engine: the patient
// window's "Ordinera" hands the patient to the stand-in's prescribing page,
// the page's demo prescription arrives in the incoming folder, the
// heartbeat imports it and the patient window, still showing, reloads with
// the new medicine on top.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <mutex>
#include <optional>

#include <QPushButton>

#include "fendra_prescribing.h"
#include "fendra_standin.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/main_app.h"
#include "gui/adapters/qt_pause.h"
#include "gui/adapters/screen_density.h"
#include "gui/windows/window_hub.h"
#include "import/read_folder.h"
#include "patient_xml.h"
#include "platform/browser_process.h"
#include "platform/files.h"
#include "qt_app.h"
#include "records/medicine_grids.h"
#include "test_app.h"
#include "window_services.h"

using namespace vistrel;

// Needs a Qt application before any window exists.
TEST(WholeLoop, OrderingPrescribingImportingAndTheWindowReloaded) {
    test::qtApp();
    fendra::StandIn standIn(fendra::parseUsers("[demo]\npassword = hemligt\nsignature = Dr Demo\n"));
    std::mutex mutex;
    std::optional<std::string> posted;
    // Called on the service's thread; the last document posted is kept under mutex.
    standIn.onDocument = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        posted = text;
    };
    standIn.start();

    test::TestApp app;
    // inFolder() ends in a slash, so the last character is cut before the folder is created.
    files::createFolder(app.ctx.inFolder().substr(0, app.ctx.inFolder().size() - 1));
    files::createFolder(app.dir.file("data"));
    // The data path keeps its trailing slash, since the patient file's path below is built by
    // plain concatenation.
    app.ctx.login = {app.dir.file("data") + "/", "demo", "hemligt", "Dr Demo", standIn.baseUrl(),
                     "/Public/Vistrel/Login.aspx", standIn.prescribingPath};
    const std::string pnr = "191212121212";
    // The patient starts with one old product, OLD_1, so the test can see where the imported one
    // is placed.
    test::writePatient(app.ctx.login.gDataPath + pnr + ".xml",
                       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Patient><PatientData><FamilyName>Ek"
                       "</FamilyName><FirstGivenName>Anna</FirstGivenName><Pnr>" + pnr +
                           "</Pnr><StreetName/><PostalCode/><City/><GeneralInfo/><GeneralInfoBy/>"
                           "<GeneralInfoTimestamp/></PatientData><MedicalList>" +
                           test::productXml({{"ID", "OLD_1"}, {"ProductName", "Waran"}}) +
                           "</MedicalList></Patient>");

    test::TempDir logDir;
    BrowserProgram program;
    program.path = VISTREL_BROWSER_EXE;
    program.startTimeoutMs = 60000;
    program.logPath = logDir.file("browser.log");
    // Shared, because the services hold the browser while the test still reads its started
    // processes at the end.
    auto browser = std::make_shared<ProcessBrowser>(program);
    GuiServices services;
    import::FailingMessages failing;
    // The import runs against the same context and collects its failures in failing, which
    // outlives every call.
    services.readFolder = [&] { return import::ReadFolder(app.ctx, failing); };
    services.folderPicker = std::make_shared<test::CancellingPicker>();
    services.systemInfo = std::make_shared<test::NoSystemInfoTool>();
    services.density = std::make_shared<QtScreenDensity>();
    services.browser = browser;
    services.pause = std::make_shared<QtPause>();
    WindowHub hub(app.ctx, services);

    frmShowPatient& window = hub.showPatient();
    window.ReadPatientFolder(pnr);
    window.Show();
    window.cmdSend->click();
    // The first box's text is read only when the assertion fails, that is, when a box exists.
    ASSERT_TRUE(app.boxes.shown.empty()) << app.boxes.shown[0].text;

    // What the page's button does: one demo item for the patient, written
    // into the incoming folder the document names.
    // The browser posts the form on its own after the hand-off.
    std::string document;
    // Up to 300 looks of 100 ms each, 30 s in all, copying the document under the lock.
    for (int tenths = 0; tenths < 300 && document.empty(); ++tenths) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(mutex);
        if (posted)
            document = *posted;
    }
    ASSERT_FALSE(document.empty()) << "the page never received the document";
    // The document must name this patient and the app's own incoming folder, since the message is
    // written there.
    const std::optional<fendra::HandOff> handOff = fendra::readHandOff(document);
    ASSERT_TRUE(handOff.has_value());
    EXPECT_EQ(handOff->pnr, pnr);
    EXPECT_EQ(handOff->inFolder, app.ctx.inFolder());
    fendra::writeMessage(*handOff, "LOOP-1",
                         fendra::demoMessage(*handOff, "Dr Demo", "LOOP-1", "2026-12-14T12:00:00"));

    // The heartbeat imports on its tenth tick, and with the patient window showing, it then
    // reloads it.
    for (int i = 0; i < 10; ++i)
        hub.mainWindow().heartbeat().Timer1_Timer();
    EXPECT_TRUE(app.boxes.shown.empty()) << app.boxes.shown[0].text;
    // The incoming folder must be empty again after the import.
    EXPECT_TRUE(files::listFiles(app.ctx.inFolder()).empty());
    // rfind from position 0 tests a prefix: row 1, the top of the grid, must start with the new
    // medicine.
    EXPECT_EQ(window.FlexGrid.TextMatrix(1, grid::medication::kMedicineCol).rfind("Alvedon", 0), 0u)
        << window.FlexGrid.TextMatrix(1, grid::medication::kMedicineCol);
    // The old product has moved to row 2, below the new one.
    EXPECT_EQ(window.FlexGrid.TextMatrix(2, grid::medication::kIdCol), "OLD_1");

    // The browser is not closed by the window, so every process it started is killed here, group
    // first.
    for (int pid : browser->started())
        ::kill(-pid, SIGKILL), ::kill(pid, SIGKILL);
}
