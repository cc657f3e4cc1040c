/*
 * Pins the numbers behind three error constants and the exact description and number of errors
 * built by the helper functions. Errors that take a reason append it after \r\n and "Anledning: ".
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/errors.h"

using namespace vistrel;

TEST(Errors, OwnNumbersAndDescriptions) {
    EXPECT_EQ(errSettingsFile, static_cast<std::int32_t>(0x80040201u));
    EXPECT_EQ(errPatientFileMissing, static_cast<std::int32_t>(0x80040207u));
    EXPECT_EQ(errPatientFileInUse, static_cast<std::int32_t>(0x80040208u));
    EXPECT_EQ(patientFileDamaged("R").description(), "Patientfil är skadad.\r\nAnledning: R");
    // The number is read back as a signed 32-bit value.
    EXPECT_EQ(patientFileDamaged("R").number(), -2147220988);
    EXPECT_EQ(noInFolderError().description(), "Det finns ingen katalog för inkommande recept.");
    EXPECT_EQ(patientFileMissing().description(), "Patientens fil saknas.");
    EXPECT_EQ(settingsFileUnreadable("R").description(), "Kunde inte läsa inställningsfil.\r\nAnledning: R");
}
