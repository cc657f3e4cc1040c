#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace vistrel {

// The program's own error numbers: 0x80040201 to 0x80040208.
constexpr std::int32_t errSettingsFile = -2147220991;
constexpr std::int32_t errServiceResponse = -2147220990;
constexpr std::int32_t errVnrCheck = -2147220989;
constexpr std::int32_t errPatientFile = -2147220988;
constexpr std::int32_t errNoInFolder = -2147220987;
constexpr std::int32_t errPrescriptionFile = -2147220986;
constexpr std::int32_t errPatientFileMissing = -2147220985;
// Another program changes the patient file and went on longer than a
// change waits: a fault of the machine, not of the file.
constexpr std::int32_t errPatientFileInUse = -2147220984;

// "<sentence>" CR LF "Anledning: " <reason>: the form of every error about a
// document that does not parse.
std::string withReason(const std::string& sentence, const std::string& reason);

// What the user is told when the service cannot be reached.
inline constexpr const char* kNoConnectionMessage =
    "Kunde inte ansluta till Vistrels loginserver. Kontrollera din internetförbindelse.";

// "Kontakta support och ange följande fel: " <number> " " <description>: the
// report of an error that a handler does not expect.
std::string supportReport(std::int32_t number, const std::string& description);

// The own errors with their Swedish descriptions, ready to throw.
AppError settingsFileDamaged(const std::string& reason);     // start-up and login
AppError settingsFileUnreadable(const std::string& reason);  // the settings dialog's save
AppError serviceResponseError(const std::string& reason);
AppError vnrCheckError(const std::string& reason);
AppError patientFileDamaged(const std::string& reason);
AppError noInFolderError();
AppError prescriptionFileDamaged(const std::string& reason);
AppError patientFileMissing();
AppError patientFileInUse();

}  // namespace vistrel
