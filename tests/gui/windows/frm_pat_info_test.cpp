/*
 * Checks the patient window's details button, which reads the patient file anew at each click. It
 * either shows the details dialog filled from the file, or reports a missing, damaged or
 * incomplete file without opening the dialog. A modal hook records what the dialog shows before it
 * returns.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "gui/windows/frm_pat_info.h"
#include "gui/windows/frm_show_patient.h"
#include "patient_windows.h"
#include "platform/error.h"

using namespace vistrel;
using test::kPnr;

namespace {

// The details dialog as the patient window's "Mer info" opens it.
struct DetailsDialog : test::PatientWindows {
    // One product built from defaults; these tests need only a readable medicine list.
    static std::string products() { return test::productXml({}); }
};

}  // namespace

TEST_F(DetailsDialog, MoreInfoShowsTheDetailsAsTheFileHoldsThem) {
    // The tab inside the family name is not shown, and with no given name the shown name starts
    // with a blank.
    writePatientFile(kPnr, "Söder\tström", products(), "");
    frmShowPatient& w = openPatient();
    // Since the window loaded, the file has come to store its number otherwise.
    writePatientFile(kPnr, "Söder\tström", products(), "", "", "19121212-1212");
    QStringList shown;
    test::whenModalOpens([&](QWidget* modal) {
        auto* d = qobject_cast<frmPatInfo*>(modal);
        ASSERT_NE(d, nullptr);
        shown << d->txtPnr->text() << d->txtName->text() << d->txtAddress->text() << d->txtZipCity->text();
    });
    w.cmdPatInfo->click();
    // The number is the one written after loading, so the dialog read the file at the click, not
    // what the window had loaded.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("19121212-1212"), QStringLiteral(" Söderström"),
                                  QStringLiteral("Storgatan 1"), QStringLiteral("111 22 Exempelstad")}));
    EXPECT_TRUE(app.boxes.shown.empty());

    // With the file gone, the click reports it and opens no dialog.
    std::remove(patientPath(kPnr).c_str());
    w.cmdPatInfo->click();  // no dialog: the report instead
    ASSERT_EQ(app.boxes.shown.size(), 1u);
    EXPECT_EQ(app.boxes.shown[0].text, "Patientens fil saknas.");
}

TEST_F(DetailsDialog, MoreInfoReportsAFileItCannotShowAndOpensNoDialog) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        Icon icon;
    };
    const Case cases[] = {
        {"damaged", "<Patient>", "Patientfil är skadad.", Icon::Critical},
        {"without City",
         "<Patient><PatientData><FamilyName>Ek</FamilyName><FirstGivenName>Bo</FirstGivenName><Pnr>" + kPnr +
             "</Pnr><StreetName>Gatan</StreetName><PostalCode>1</PostalCode></PatientData></Patient>",
         "91 " + platformDescription(err::kObjectNotSet), Icon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.boxes.shown.clear();
        writePatientFile(kPnr, "Ek", products());
        frmShowPatient& w = openPatient();
        // The file is overwritten after the window loaded, so only the click meets the bad
        // content.
        test::writePatient(patientPath(kPnr), c.text);
        // Records any modal that opens, so the test can check that none did.
        test::UnexpectedModal dialog;
        w.cmdPatInfo->click();
        EXPECT_FALSE(dialog.seen);
        ASSERT_EQ(app.boxes.shown.size(), 1u);
        EXPECT_EQ(app.boxes.shown[0].text.rfind(c.message, 0), 0u) << app.boxes.shown[0].text;
        EXPECT_EQ(app.boxes.shown[0].icon, c.icon);
    }
}

TEST_F(DetailsDialog, MoreInfoReadsTheFileAgainAtEveryOpening) {
    writePatientFile(kPnr, "Ek", products(), "Bo");
    frmShowPatient& w = openPatient();
    for (const char* family : {"Ek", "Ekström"}) {
        // Each round rewrites the family name before the click, and the dialog must show the
        // current one: "Bo Ek", then "Bo Ekström".
        writePatientFile(kPnr, family, products(), "Bo");
        QString name;
        test::whenModalOpens([&](QWidget* modal) { name = qobject_cast<frmPatInfo*>(modal)->txtName->text(); });
        w.cmdPatInfo->click();
        EXPECT_EQ(name.toStdString(), std::string("Bo ") + family);
    }
}
