/*
 * Passes every call straight to the keeper's one LoadedPatientFile, so load, take, keep and letGo
 * all act on a single kept document and its version.
 */
#include "core/patient_file_keeper.h"

namespace vistrel::patient {

SharedDocument PatientFileKeeper::load(const std::string& path) {
    return file_.load(path);
}

std::optional<VersionedDocument> PatientFileKeeper::take(const std::string& path) {
    // Empty when the kept document is of another path or a reader still holds it; either way the
    // keeper no longer keeps it afterwards.
    return file_.take(path);
}

void PatientFileKeeper::keep(const std::string& path, const SavedVersion& saved, xml::Document doc) {
    file_.keep(path, saved, std::move(doc));
}

void PatientFileKeeper::letGo() {
    file_.forget();
}

bool PatientFileKeeper::keeps() const {
    return file_.holds();
}

}  // namespace vistrel::patient
