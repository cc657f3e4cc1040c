#include <gtest/gtest.h>

#include "core/patient_file_keeper.h"
#include "core/patient_files.h"
#include "patient_xml.h"
#include "test_app.h"

using namespace vistrel;
namespace pf = vistrel::patient;

// Two contexts on one data folder, as two tests (or two programs) have:
// what one keeps, lets go of or waits is its own.
TEST(PatientFileKeeper, EveryContextKeepsItsOwnDocumentAndWait) {
    test::TestApp one, other;
    one.ctx.login.gDataPath = other.ctx.login.gDataPath = one.dir.path() + "/";
    test::writePatient(one.dir.file("1.xml"), test::patientText(""));

    const pf::SharedDocument first = pf::PatientFiles(one.ctx).load("1");
    EXPECT_TRUE(one.ctx.patientFiles.keeps());
    EXPECT_FALSE(other.ctx.patientFiles.keeps());
    EXPECT_NE(pf::PatientFiles(other.ctx).load("1").get(), first.get()) << "parsed for the other context";
    other.ctx.patientFiles.letGo();
    EXPECT_FALSE(other.ctx.patientFiles.keeps());
    EXPECT_EQ(pf::PatientFiles(one.ctx).load("1").get(), first.get());

    one.ctx.patientFiles.setWaitMs(200);
    EXPECT_EQ(other.ctx.patientFiles.waitMs(), 5000);
}
