#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_context.h"
#include "platform/files.h"

namespace vistrel::import {

// One version of a message: what tells its bytes from another's.
struct MessageVersion {
    std::size_t size = 0;
    std::size_t hash = 0;
    bool operator==(const MessageVersion&) const = default;
};
MessageVersion versionOf(std::string_view bytes);

// What one scan leaves for the next: each message that failed through its
// own fault or its patient file's, with the version of it that failed and
// when a scan first met that version failing, in milliseconds of the
// context's steady clock. Whoever runs the scans keeps one for all of them.
class FailingMessages {
public:
    // Notes that the message at `path` failed as `version` at `nowMs`; a
    // version other than the one noted starts the wait again.
    void noteFailure(const std::string& path, const MessageVersion& version, long long nowMs);
    // Whether the message at `path` has failed as one version for 30 s.
    bool waitIsOver(const std::string& path, long long nowMs) const;
    void forget(const std::string& path);
    // Forgets every message that is not in `listed`.
    void keepOnly(const std::vector<files::FileEntry>& listed);
    std::size_t size() const { return failures_.size(); }

private:
    struct Failure {
        MessageVersion version;
        long long sinceMs = 0;
    };
    std::map<std::string, Failure> failures_;
};

// Moments of a scan at which a test acts as a sending system or another
// program would; the program sets none.
struct ScanMoments {
    // The message opened and its version looked at, nothing read yet.
    std::function<void(const std::string& path)> opened;
    // The message read once, not yet read again.
    std::function<void(const std::string& path)> read;
    // The message merged into its patient file, not yet taken out of the
    // incoming folder.
    std::function<void(const std::string& path)> merged;
    // The message renamed to the program's own name (`claimed`), not yet
    // read back.
    std::function<void(const std::string& claimed)> claimed;
    // The claimed file found to be the message read, not yet deleted or
    // moved.
    std::function<void(const std::string& claimed)> confirmed;
};

// One scan of the incoming folder: imports every message file, deletes the
// imported ones and sets aside those without a personal identity number.
// True when at least one message with a number was imported. Every error
// reaches the caller. A message is merged only as one version: one written
// into while it is read stays for a later scan. Only the very bytes read
// are deleted or set aside: another message renamed over the name, or this
// one written anew, after the read stays for a later scan. A message gone
// when the scan comes to it (renamed by its sender, or taken in by another
// program) is passed over, and so is anything but a regular file put under
// its name. A step of the take-out that fails gives the message back under
// its own name before the error, which names the message, is raised. A message whose import failed through its own
// fault or its patient file's is set aside first, so it cannot stop the
// program again at every later scan, and the error reported names where it
// went; but only once it has failed, unchanged, for 30 s of the program's
// steady clock (`failing` remembers since when): until then it stays,
// unreported, and the scan goes on. One whose import failed through a fault of the machine
// (AppError::systemFault) stays for the next start. A message whose
// patient file another program is changing (errPatientFileInUse) stays
// too, without waiting and without an error, and the scan goes on with the
// next message. Freed memory is handed back to the system at the end.
bool ReadFolder(AppContext& ctx, FailingMessages& failing, const ScanMoments& moments = {});

// <Error folder><short date>_<long time>_<name>, every ':' removed from the
// date and time; the name cut before its ending where the whole would be
// longer than the folder's file system takes. Should a file stand there,
// the message goes under the next free name beside it: "<stem>_2<ending>".
std::string SetAsideName(const AppContext& ctx, const std::string& fileName);

}  // namespace vistrel::import
