#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/patient_file.h"
#include "gui/windows/frm_allergic_extended_info.h"
#include "gui/windows/frm_extended_info.h"
#include "gui/windows/frm_show_patient.h"
#include "gui/windows/main_app.h"
#include "gui/widgets/text_box.h"
#include "hub_fixture.h"
#include "patient_xml.h"

namespace vistrel::test {

inline const std::string kPnr = "191212121212";

// The patient windows over one patient file, the main window shown so that
// focus moves as it does for a user.
struct PatientWindows : HubFixture {
    PatientWindows() {
        app.ctx.login.gSignature = "Dr Lind";
        hub->mainWindow().show();
    }

    std::string path() const { return patientPath(kPnr); }
    void write(const std::string& products, const std::string& history = "",
               const std::map<std::string, std::string>& data = {}) {
        writePatient(path(), patientText(products, history, data));
    }
    xml::Document stored() const { return patient::LoadPatientFile(path()); }
    // One child of every product, in file order.
    std::vector<std::string> column(const char* name) const { return storedColumn(path(), name); }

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

    // The main window active, so that focus moves as it does for a user.
    void activate() {
        mainApp& w = hub->mainWindow();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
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
};

}  // namespace vistrel::test
