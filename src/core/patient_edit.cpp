#include "core/patient_edit.h"

#include "core/patient_file.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vistrel::patient {

AuditStamp auditStamp(const AppContext& ctx) {
    return {ctx.login.gSignature, auditTime(ctx.clock.now())};
}

namespace {

SavedPatientFile changeDocument(xml::Document doc, const std::string& path,
                                const std::function<void(xml::Document&)>& change) {
    change(doc);
    const SavedVersion version = SavePatientFile(doc, path);
    return {std::move(doc), version};
}

}  // namespace

SavedPatientFile ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change) {
    return changeDocument(LoadPatientFile(path), path, change);
}

SavedPatientFile ChangeOrCreatePatientFile(const std::string& path,
                                           const std::function<void(xml::Document&)>& change) {
    return changeDocument(files::fileExists(path) ? LoadPatientFile(path) : NewPatientXML(), path, change);
}

}  // namespace vistrel::patient
