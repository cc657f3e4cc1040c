#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/app_context.h"
#include "core/patient_file.h"
#include "core/patient_file_keeper.h"
#include "platform/busy_cursor.h"
#include "platform/xml.h"

namespace vistrel::patient {

// Who changed something and when: the login state's signature, and the
// clock's short date, a blank and long time.
struct AuditStamp {
    std::string by;
    std::string time;
};
AuditStamp auditStamp(const AppContext& ctx);

// How a window's change waits for another program's change of the same
// file: up to `ms` milliseconds, with `busy` shown (the windows cannot
// answer meanwhile).
struct LockWait {
    int ms = kPatientFileWaitMs;
    BusyCursor& busy = noBusyCursor();
};

// What a change saved: the document and the version it made.
struct SavedPatientFile {
    xml::Document doc;
    SavedVersion version;
};

// The one way to change a patient file: load it whole (raising as the load
// does), let `change` edit the document, then save it safely; all of it
// under the file's lock (files::FileLock), so that two programs sharing a
// data folder never save over each other's change. When another holds the
// lock, waits for it as `wait` says, then raises errPatientFileInUse (a
// system fault) and changes nothing. When `change` raises, nothing is written.
// Given `before`, the change starts from it instead of a parse when the
// file, seen under its lock, is still the version `before` stands for.
SavedPatientFile ChangePatientFile(const std::string& path, const std::function<void(xml::Document&)>& change,
                                   std::optional<VersionedDocument> before = std::nullopt,
                                   LockWait wait = {});
// The import's form: a file that does not exist yet starts as a new patient
// document, and a file another program holds raises errPatientFileInUse at
// once, without waiting, so that the scan goes on with other patients.
SavedPatientFile ChangeOrCreatePatientFile(const std::string& path,
                                           const std::function<void(xml::Document&)>& change);

}  // namespace vistrel::patient
