/*
 * Builds the program's errors: each factory pairs one of the program's own error numbers with a
 * fixed Swedish sentence. Most pass through withReason, so the parser's reason follows on its own
 * line.
 */
#include "core/errors.h"

namespace vistrel {

std::string withReason(const std::string& sentence, const std::string& reason) {
    // For example, withReason("A.", "b") yields "A.\r\nAnledning: b".
    return sentence + "\r\nAnledning: " + reason;
}

std::string supportReport(std::int32_t number, const std::string& description) {
    // std::to_string prints the signed decimal value, so errServiceResponse with "x" ends in
    // "-2147220990 x" rather than in hex.
    return "Kontakta support och ange följande fel: " + std::to_string(number) + " " + description;
}

AppError settingsFileDamaged(const std::string& reason) {
    return AppError(errSettingsFile, withReason("Inställningsfilen är skadad.", reason));
}

AppError settingsFileUnreadable(const std::string& reason) {
    return AppError(errSettingsFile, withReason("Kunde inte läsa inställningsfil.", reason));
}

AppError serviceResponseError(const std::string& reason) {
    return AppError(errServiceResponse, withReason("Svaret från Fendra kunde inte behandlas.", reason));
}

AppError vnrCheckError(const std::string& reason) {
    return AppError(errVnrCheck, withReason("Kontroll av varunummer felaktig.", reason));
}

AppError patientFileDamaged(const std::string& reason) {
    return AppError(errPatientFile, withReason("Patientfil är skadad.", reason));
}

AppError noInFolderError() {
    return AppError(errNoInFolder, "Det finns ingen katalog för inkommande recept.");
}

AppError prescriptionFileDamaged(const std::string& reason) {
    return AppError(errPrescriptionFile, withReason("Receptfil är skadad.", reason));
}

AppError patientFileMissing() {
    return AppError(errPatientFileMissing, "Patientens fil saknas.");
}

AppError patientFileInUse() {
    // This is the only factory here that passes the third AppError argument, true.
    return AppError(errPatientFileInUse, "Patientens fil används av ett annat program. Försök igen om en stund.",
                    true);
}

}  // namespace vistrel
