#include "core/patient_edit.h"

#include "core/errors.h"
#include "core/patient_file.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vistrel::patient {

AuditStamp auditStamp(const AppContext& ctx) {
    return {ctx.login.gSignature, auditTime(ctx.clock.now())};
}

namespace {

SavedPatientFile changeLocked(const std::string& path, bool create, const std::function<void(xml::Document&)>& change) {
    const files::FileLock lock(path, patientFileWaitMs);
    if (!lock.held())
        throw patientFileInUse();
    xml::Document doc = create && !files::fileExists(path) ? NewPatientXML() : LoadPatientFile(path);
    change(doc);
    const SavedVersion version = SavePatientFile(doc, path);
    return {std::move(doc), version};
}

}  // namespace

SavedPatientFile ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change) {
    return changeLocked(path, false, change);
}

SavedPatientFile ChangeOrCreatePatientFile(const std::string& path,
                                           const std::function<void(xml::Document&)>& change) {
    return changeLocked(path, true, change);
}

}  // namespace vistrel::patient
