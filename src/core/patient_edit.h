#pragma once

#include <functional>
#include <string>

#include "core/app_context.h"
#include "platform/xml.h"

namespace vistrel::patient {

// Who changed something and when: the login state's signature, and the
// clock's short date, a blank and long time.
struct AuditStamp {
    std::string by;
    std::string time;
};
AuditStamp auditStamp(const AppContext& ctx);

// The one way to change a patient file: load it whole (raising as the load
// does), let `change` edit the document, then save it safely. When `change`
// raises, nothing is written.
void ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change);
// The same, but a file that does not exist yet starts as a new patient
// document (the import's form).
void ChangeOrCreatePatientFile(const std::string& path,
                               const std::function<void(xml::Document&)>& change);

}  // namespace vistrel::patient
