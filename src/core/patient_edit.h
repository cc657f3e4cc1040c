#pragma once

#include <functional>
#include <string>

#include "core/app_context.h"
#include "core/patient_file.h"
#include "platform/xml.h"

namespace vistrel::patient {

// Who changed something and when: the login state's signature, and the
// clock's short date, a blank and long time.
struct AuditStamp {
    std::string by;
    std::string time;
};
AuditStamp auditStamp(const AppContext& ctx);

// What a change saved: the document and the version it made.
struct SavedPatientFile {
    xml::Document doc;
    SavedVersion version;
};

// The one way to change a patient file: load it whole (raising as the load
// does), let `change` edit the document, then save it safely. When `change`
// raises, nothing is written.
SavedPatientFile ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change);
// The same, but a file that does not exist yet starts as a new patient
// document (the import's form).
SavedPatientFile ChangeOrCreatePatientFile(const std::string& path,
                                           const std::function<void(xml::Document&)>& change);

}  // namespace vistrel::patient
