#include "core/patient_edit.h"

#include "core/patient_file.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vistrel::patient {

AuditStamp auditStamp(const AppContext& ctx) {
    return {ctx.login.gSignature, auditTime(ctx.clock.now())};
}

namespace {

void changeDocument(xml::Document doc, const std::string& path,
                    const std::function<void(xml::Document&)>& change) {
    change(doc);
    SavePatientFile(doc, path);
}

}  // namespace

void ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change) {
    changeDocument(LoadPatientFile(path), path, change);
}

void ChangeOrCreatePatientFile(const std::string& path,
                               const std::function<void(xml::Document&)>& change) {
    changeDocument(files::fileExists(path) ? LoadPatientFile(path) : NewPatientXML(), path, change);
}

}  // namespace vistrel::patient
