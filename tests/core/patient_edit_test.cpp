#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "core/patient_edit.h"
#include "core/patient_file.h"
#include "platform/error.h"
#include "test_app.h"

using namespace vistrel;
namespace pf = vistrel::patient;

TEST(PatientEdit, AStampIsTheSignatureAndTheShortDateAndLongTime) {
    test::TestApp app;
    app.ctx.login.gSignature = "Dr Anna Berg";
    app.clock.set(DateTime{2024, 11, 3, 7, 5, 9});
    const pf::AuditStamp stamp = pf::auditStamp(app.ctx);
    EXPECT_EQ(stamp.by, "Dr Anna Berg");
    EXPECT_EQ(stamp.time, "2024-11-03 07:05:09");
}

TEST(PatientEdit, AChangeIsLoadedChangedAndSavedWhole) {
    test::TempDir dir;
    const std::string path = dir.file("1.xml");
    test::writePatient(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                             "<Patient><PatientData><Pnr>1</Pnr>\t</PatientData></Patient>");
    pf::ChangePatientFile(path, [](xml::Document& doc) {
        pf::PatientField(doc, "Pnr").setText("2");
    });
    EXPECT_EQ(test::readPatient(path),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
              "<Patient><PatientData><Pnr>2</Pnr></PatientData></Patient>");
}

TEST(PatientEdit, NothingIsWrittenWhenTheChangeOrTheLoadFails) {
    test::TempDir dir;
    const std::string path = dir.file("1.xml");
    test::writePatient(path, "<Patient><PatientData><Pnr>1</Pnr></PatientData></Patient>");
    const std::string before = test::readFile(path);
    EXPECT_EQ(test::errorOf([&] {
                  pf::ChangePatientFile(path, [](xml::Document& doc) {
                      pf::PatientField(doc, "Pnr").setText("2");
                      pf::PatientField(doc, "Missing").setText("x");
                  });
              }),
              err::kObjectNotSet);
    EXPECT_EQ(test::readFile(path), before);

    test::writeFile(path, "not scrambled xml");
    EXPECT_EQ(test::errorOf([&] { pf::ChangePatientFile(path, [](xml::Document&) {}); }),
              errPatientFile);
    EXPECT_EQ(test::readFile(path), "not scrambled xml");
    EXPECT_EQ(test::errorOf([&] { pf::ChangePatientFile(dir.file("none.xml"), [](xml::Document&) {}); }),
              err::kFileNotFound);
}
