#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_context.h"
#include "platform/files.h"

namespace vistrel::import {

// What one scan leaves for the next: each message that failed through its
// own fault or its patient file's, with the version of it that failed and
// the program's time (the context's clock, in seconds) when a scan first met
// that version failing. Whoever runs the scans keeps one for all of them.
class FailingMessages {
public:
    // Notes that the message at `path` failed, standing as `after` once it
    // was read (nothing: it is gone), `now` seconds into the program's time.
    // True once that version has failed for 30 s; another version, or a
    // clock put back, starts the wait again.
    bool failedUnchanged(const std::string& path, const std::optional<files::FileStamp>& after, long long now);
    void forget(const std::string& path);
    // Forgets every message that is not in `listed`.
    void keepOnly(const std::vector<files::FileEntry>& listed);
    std::size_t size() const { return since_.size(); }

private:
    struct Failed {
        files::FileStamp stamp;
        long long since = 0;
    };
    std::map<std::string, Failed> since_;
};

// One scan of the incoming folder: imports every message file, deletes the
// imported ones and sets aside those without a personal identity number.
// True when at least one message with a number was imported. Every error
// reaches the caller. Only the very file read, unchanged, is deleted or set
// aside: one renamed over its name, or written into, after the read stays
// for a later scan. A message whose import failed through its own fault
// or its patient file's is set aside first, so it cannot stop the program
// again at every later scan, and the error reported names where it went;
// but only once it has failed, unchanged, for 30 s of the program's time
// (`failing` remembers since when): until then it stays, unreported, and
// the scan goes on. One whose import failed through a fault of the machine
// (AppError::systemFault) stays for the next start. A message whose
// patient file another program is changing (errPatientFileInUse) stays
// too, without waiting and without an error, and the scan goes on with the
// next message. Freed memory is handed back to the system at the end.
bool ReadFolder(AppContext& ctx, FailingMessages& failing);

// <Error folder><short date>_<long time>_<name>, every ':' removed from the
// date and time.
std::string SetAsideName(const AppContext& ctx, const std::string& fileName);

}  // namespace vistrel::import
