#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include "core/patient_file.h"
#include "gui/flex_grid_view.h"
#include "gui/frm_allergic_extended_info.h"
#include "gui/frm_extended_info.h"
#include "gui/frm_show_patient.h"
#include "gui/main_app.h"
#include "gui/screen_density.h"
#include "gui/text_box.h"
#include "gui/window_hub.h"
#include "patient_files.h"
#include "qt_app.h"
#include "test_app.h"

namespace vistrel::test {

inline const std::string kPnr = "191212121212";

class FixedDensity : public ScreenDensity {
public:
    explicit FixedDensity(int twips) : twips_(twips) {}
    int twipsPerPixelX() const override { return twips_; }

private:
    int twips_;
};

// The program's windows offscreen over one patient file, the main window
// shown so that its child windows can be.
struct PatientWindows : ::testing::Test {
    TestApp app;
    std::unique_ptr<WindowHub> hub;

    explicit PatientWindows(int twipsPerPixel = 15) {
        qtApp();
        app.ctx.login.gDataPath = app.dir.path() + "/";
        app.ctx.login.gSignature = "Dr Lind";
        GuiServices services;
        services.readFolder = [] { return false; };
        services.density = std::make_shared<FixedDensity>(twipsPerPixel);
        hub = std::make_unique<WindowHub>(app.ctx, services);
        hub->mainWindow().show();
    }
    ~PatientWindows() override {
        hub.reset();
        flush();
    }

    std::string path() const { return app.dir.file(kPnr + ".xml"); }
    void write(const std::string& products, const std::string& history = "",
               const std::map<std::string, std::string>& data = {}) {
        writePatient(path(), patientText(products, history, data));
    }
    xml::Document stored() const { return patient::LoadPatientFile(path()); }
    // One child of every product, in file order.
    std::vector<std::string> column(const char* name) const {
        std::vector<std::string> out;
        for (const xml::Node& p : patient::AllProducts(stored()))
            out.push_back(p.child(name).text());
        return out;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const ShownMessage& m : app.boxes.shown)
            out.push_back(m.text);
        return out;
    }

    // Unloaded windows go once control is back in the event loop.
    static void flush() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The patient window as the search window leaves it: loaded, shown, row 1.
    frmShowPatient& openPatient() {
        frmShowPatient& p = hub->showPatient();
        p.ReadPatientFolder(kPnr);
        p.setTopLeft(0, 0);
        p.Show();
        p.FlexGrid.setRow(1);
        p.FlexGrid_SelChange();
        return p;
    }

    // The notes window as the patient window's note button opens it.
    frmExtendedInfo& openNotes() {
        openPatient().cmdNote_Click();
        return hub->extendedInfo();
    }

    // Answers the next reason dialog: the reason typed, then "OK" (or
    // "Avbryt"). An "OK" that failed leaves the dialog open; it is then
    // cancelled, and reasonDialogStayed tells.
    bool reasonDialogSeen = false;
    bool reasonDialogStayed = false;
    void answerReason(const std::string& reason, bool ok = true) {
        reasonDialogSeen = false;
        reasonDialogStayed = false;
        whenModalOpens([this, reason, ok](QWidget* w) {
            auto* d = qobject_cast<frmAllergicExtendedInfo*>(w);
            ASSERT_NE(d, nullptr);
            reasonDialogSeen = true;
            EXPECT_TRUE(d->txtExtendedMedicalInfo->toPlainText().isEmpty());
            d->txtExtendedMedicalInfo->setPlainText(QString::fromStdString(reason));
            (ok ? d->cmdSave : d->cmdCancel)->click();
            reasonDialogStayed = d->isVisible();
            if (reasonDialogStayed)
                d->cmdCancel->click();
        });
    }

    // The main window active, so that focus moves as it does for a user.
    void activate() {
        mainApp& w = hub->mainWindow();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    static void press(FlexGridView* view, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        const QRect r = view->cellRect(row, col);
        ASSERT_FALSE(r.isEmpty()) << row << "," << col;
        QTest::mousePress(view->cellWidget(row), button, {}, r.center());
        QTest::mouseRelease(view->cellWidget(row), button, {}, r.center());
    }
};

}  // namespace vistrel::test
