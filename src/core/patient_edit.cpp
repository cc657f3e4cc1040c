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

// The document to change, read under the lock: `before` while the file is
// still its version (another program may have saved since), else the file.
xml::Document documentToChange(const std::string& path, bool create, std::optional<VersionedDocument> before) {
    if (before && files::openedStampOf(path) == before->stamp)
        return std::move(before->doc);
    // Not held beside the parse.
    before.reset();
    return create && !files::fileExists(path) ? NewPatientXML() : LoadPatientFile(path);
}

SavedPatientFile changeLocked(const std::string& path, bool create, const std::function<void(xml::Document&)>& change,
                              std::optional<VersionedDocument> before) {
    const files::FileLock lock(path, patientFileWaitMs);
    if (!lock.held())
        throw patientFileInUse();
    xml::Document doc = documentToChange(path, create, std::move(before));
    change(doc);
    const SavedVersion version = SavePatientFile(doc, path);
    return {std::move(doc), version};
}

}  // namespace

SavedPatientFile ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change,
                                   std::optional<VersionedDocument> before) {
    return changeLocked(path, false, change, std::move(before));
}

SavedPatientFile ChangeOrCreatePatientFile(const std::string& path,
                                           const std::function<void(xml::Document&)>& change) {
    return changeLocked(path, true, change, std::nullopt);
}

}  // namespace vistrel::patient
