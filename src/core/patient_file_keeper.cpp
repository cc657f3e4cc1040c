#include "core/patient_file_keeper.h"

namespace vistrel::patient {

SharedDocument PatientFileKeeper::load(const std::string& path) {
    std::lock_guard guard(lock_);
    return file_.load(path);
}

std::optional<VersionedDocument> PatientFileKeeper::take(const std::string& path) {
    std::lock_guard guard(lock_);
    return file_.take(path);
}

void PatientFileKeeper::keep(const std::string& path, const SavedVersion& saved, xml::Document doc) {
    std::lock_guard guard(lock_);
    file_.keep(path, saved, std::move(doc));
}

void PatientFileKeeper::letGo() {
    std::lock_guard guard(lock_);
    file_.forget();
}

bool PatientFileKeeper::keeps() const {
    std::lock_guard guard(lock_);
    return file_.holds();
}

}  // namespace vistrel::patient
