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

void changeLocked(const std::string& path, bool create, const std::function<void(xml::Document&)>& change) {
    const files::FileLock lock(path, patientFileWaitMs);
    if (!lock.held())
        throw patientFileInUse();
    xml::Document doc = create && !files::fileExists(path) ? NewPatientXML() : LoadPatientFile(path);
    change(doc);
    SavePatientFile(doc, path);
}

}  // namespace

void ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change) {
    changeLocked(path, false, change);
}

void ChangeOrCreatePatientFile(const std::string& path,
                               const std::function<void(xml::Document&)>& change) {
    changeLocked(path, true, change);
}

}  // namespace vistrel::patient
