#include "core/patient_edit.h"

#include <optional>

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

// Takes the file's lock into `lock`: at once when no other program holds it;
// otherwise, when `wait` is given, waits for it as that says.
// Raises errPatientFileInUse when it is still held.
void takeLock(std::optional<files::FileLock>& lock, const std::string& path, const LockWait* wait) {
    lock.emplace(path, 0);
    if (!lock->held() && wait) {
        const BusyCursorShown shown(wait->busy);
        lock.emplace(path, wait->ms);
    }
    if (!lock->held())
        throw patientFileInUse();
}

SavedPatientFile changeLocked(const std::string& path, bool create, const std::function<void(xml::Document&)>& change,
                              std::optional<VersionedDocument> before, const LockWait* wait) {
    std::optional<files::FileLock> lock;
    takeLock(lock, path, wait);
    xml::Document doc = documentToChange(path, create, std::move(before));
    change(doc);
    const SavedVersion version = SavePatientFile(doc, path);
    return {std::move(doc), version};
}

}  // namespace

SavedPatientFile ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change,
                                   std::optional<VersionedDocument> before, LockWait wait) {
    return changeLocked(path, false, change, std::move(before), &wait);
}

SavedPatientFile ChangeOrCreatePatientFile(const std::string& path,
                                           const std::function<void(xml::Document&)>& change) {
    return changeLocked(path, true, change, std::nullopt, nullptr);
}

}  // namespace vistrel::patient
