#include "import/read_folder.h"

#include <algorithm>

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
        std::string pnr;
        try {
            pnr = ReadPrescriptionFile(ctx, file.path);
        } catch (const AppError& e) {
            // Another program is changing this patient's file: the message
            // stays where it is for the next scan, which comes soon, and
            // the program goes on.
            if (e.number() == errPatientFileInUse)
                return imported;
            // A message at fault, or one whose patient file is damaged,
            // fails the same way at every later scan: waiting mends
            // neither, so it is set aside (the patient file is untouched,
            // since the import writes last). When the machine failed (a
            // full disk, a read-only or missing data folder) the message is
            // not to blame: it stays, and the next start takes it in. The
            // import's error is the one to report, also when the move fails.
            if (!e.systemFault()) {
                try {
                    files::moveFile(file.path, SetAsideName(ctx, file.name));
                } catch (...) {
                }
            }
            throw;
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
