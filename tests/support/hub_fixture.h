#pragma once

// A window hub on a temporary program folder with fakes for every service,
// for the tests of the windows (offscreen).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "fake_browser.h"
#include "gui/widgets/flex_grid_view.h"
#include "gui/windows/window_hub.h"
#include "patient_xml.h"
#include "platform/files.h"
#include "qt_app.h"
#include "test_app.h"
#include "window_services.h"

namespace vistrel::test {

struct HubFixture : ::testing::Test {
    HubFixture() {
        files::createFolder(app.dir.file("data"));
        app.ctx.login.gDataPath = app.dir.file("data") + "/";
        app.ctx.login.gSignature = "Dr Test";
        app.ctx.login.gUsername = "demo";
        app.ctx.login.gPassword = "hemligt";
        app.ctx.login.gServer = "https://fendra.test";
        app.ctx.login.gInitXmlUrl = "/Init.aspx";
        hub = std::make_unique<WindowHub>(app.ctx, services());
    }
    // The fixture's fakes; the import counts its runs.
    GuiServices services() {
        GuiServices s;
        s.readFolder = [this] {
            ++imports;
            return importResult;
        };
        s.folderPicker = std::make_shared<CancellingPicker>();
        s.systemInfo = std::make_shared<NoSystemInfoTool>();
        s.density = density;
        s.browser = browser;
        s.pause = pause;
        return s;
    }
    ~HubFixture() override {
        hub.reset();
        flush();
    }

    // Lets windows that unloaded themselves go.
    static void flush() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    std::string patientPath(const std::string& pnr) const {
        return app.ctx.login.gDataPath + pnr + ".xml";
    }
    // The patient file <pnr>.xml with the given names, products and history;
    // it stores `storedPnr` as its Pnr when one is given.
    void writePatientFile(const std::string& pnr, const std::string& family,
                          const std::string& products = "", const std::string& first = "Anna",
                          const std::string& history = "", const std::string& storedPnr = "") {
        writePatient(patientPath(pnr),
                     patientText(products, history,
                                 {{"FamilyName", family}, {"FirstGivenName", first},
                                  {"Pnr", storedPnr.empty() ? pnr : storedPnr}, {"StreetName", "Storgatan 1"},
                                  {"PostalCode", "111 22"}, {"City", "Exempelstad"}, {"GeneralInfo", ""},
                                  {"GeneralInfoBy", ""}, {"GeneralInfoTimestamp", ""}}));
    }

    // A left press (or another button) over a cell of a grid view.
    static void press(FlexGridView& view, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        if (row > 0)  // the view's model holds the data rows, the header row is drawn apart
            view.scrollTo(view.model()->index(row - 1, col));
        const QRect r = view.cellRect(row, col);
        ASSERT_FALSE(r.isEmpty()) << "cell " << row << "," << col << " is not shown";
        QTest::mousePress(view.cellWidget(row), button, {}, r.center());
        QTest::mouseRelease(view.cellWidget(row), button, {}, r.center());
    }

    QApplication& qt = qtApp();
    TestApp app;
    std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
    std::shared_ptr<CountingPause> pause = std::make_shared<CountingPause>();
    std::shared_ptr<FixedDensity> density = std::make_shared<FixedDensity>();
    int imports = 0;
    bool importResult = false;
    std::unique_ptr<WindowHub> hub;
};

}  // namespace vistrel::test
