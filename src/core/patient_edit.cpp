#include "core/patient_edit.h"

#include "core/patient_file.h"
#include "platform/clock.h"

namespace vistrel::patient {

AuditStamp auditStamp(const AppContext& ctx) {
    return {ctx.login.gSignature, auditTime(ctx.clock.now())};
}

void ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change) {
    xml::Document doc = LoadPatientFile(path);
    change(doc);
    SavePatientFile(doc, path);
}

}  // namespace vistrel::patient
