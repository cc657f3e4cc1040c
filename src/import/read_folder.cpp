#include "import/read_folder.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/errors.h"
#include "import/prescription.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace vistrel::import {

std::string SetAsideName(const AppContext& ctx, const std::string& fileName) {
    const DateTime now = ctx.clock.now();
    std::string stamp = shortDate(now) + "_" + longTime(now);
    stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
    return ctx.errorFolder() + stamp + "_" + fileName;
}

namespace {

// A large message takes hundreds of megabytes for a moment, which the
// allocator keeps for the next load; they go back to the system when the
// scan is over, however it ends.
struct ReleaseMemoryAtEnd {
    bool used = false;
    ~ReleaseMemoryAtEnd() {
        if (used)
            releaseFreedMemory();
    }
};

// How long a message that failed must have stood unchanged before the
// failure is taken for its own: until then a writer may still be adding to
// it, and a half-written message never parses.
constexpr std::chrono::seconds kStandStill{30};

// Whether a message that failed may still be being written, so that its
// failure says nothing yet: it changed while the scan read it (its version
// after the read is not the one before, or it is gone), or its modification
// time lies less than kStandStill from the system's clock, before or after
// it: a writer on a share whose clock runs ahead stamps its writes in the
// future.
bool mayStillBeWritten(const std::string& path, const std::optional<files::FileStamp>& beforeRead) {
    const std::optional<files::FileStamp> afterRead = files::stampOf(path);
    if (!afterRead || afterRead != beforeRead)
        return true;
    using namespace std::chrono;
    const long long clockNs = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    const long long ageNs = clockNs - afterRead->modifiedNs;
    const long long stillNs = duration_cast<nanoseconds>(kStandStill).count();
    return ageNs < stillNs && ageNs > -stillNs;
}

// Moves a message that failed to the Error folder and gives the error to
// report: the import's, with a line naming where the message went, so that
// it can be brought back once the cause is mended. When the move fails the
// message stays in the incoming folder and the error is the import's alone.
AppError setAside(const AppContext& ctx, const files::FileEntry& file, const AppError& failure) {
    const std::string target = SetAsideName(ctx, file.name);
    try {
        files::moveFile(file.path, target);
    } catch (...) {
        return failure;
    }
    return AppError(failure.number(), failure.description() + "\r\nReceptfilen har flyttats till: " + target,
                    failure.systemFault());
}

}  // namespace

bool ReadFolder(AppContext& ctx) {
    bool imported = false;
    if (!files::folderExists(ctx.inFolder()))
        throw noInFolderError();
    if (!files::folderExists(ctx.errorFolder()))
        files::createFolder(ctx.errorFolder());

    ReleaseMemoryAtEnd memory;
    for (const files::FileEntry& file : files::listFiles(ctx.inFolder())) {
        if (!files::endsInXml(file.name))
            continue;
        memory.used = true;
        const std::optional<files::FileStamp> beforeRead = files::stampOf(file.path);
        std::string pnr;
        try {
            pnr = ReadPrescriptionFile(ctx, file.path);
        } catch (const AppError& e) {
            // Another program is changing this patient's file: the message
            // stays where it is for a later scan, and the messages of other
            // patients go on.
            if (e.number() == errPatientFileInUse)
                continue;
            // When the machine failed (a full disk, a read-only or missing
            // data folder) the message is not to blame: it stays, and the
            // next start takes it in.
            if (e.systemFault())
                throw;
            // A message still being written fails to parse: it stays,
            // unreported, until it has stood still.
            if (mayStillBeWritten(file.path, beforeRead))
                continue;
            // A message at fault, or one whose patient file is damaged,
            // fails the same way at every later scan: waiting mends
            // neither, so it is set aside (the patient file is untouched,
            // since the import writes last).
            throw setAside(ctx, file, e);
        }
        if (pnr.empty()) {
            files::moveFile(file.path, SetAsideName(ctx, file.name));
        } else {
            files::deleteFile(file.path);
            imported = true;
        }
    }
    return imported;
}

}  // namespace vistrel::import
