#include "import/read_folder.h"

#include <algorithm>
#include <optional>

#include "core/errors.h"
#include "import/prescription.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace vistrel::import {

namespace {

// How long a message that failed must have stood unchanged before the
// failure is taken for its own: until then a writer may still be adding to
// it, and a half-written message never parses. Counted by the program's
// clock alone: the file's times come from its writer's, which may be off.
constexpr long long kStandStillSeconds = 30;

}  // namespace

bool FailingMessages::failedUnchanged(const std::string& path, const std::optional<files::FileStamp>& after,
                                      long long now) {
    if (!after) {
        since_.erase(path);
        return false;
    }
    // The version after the read is the one that waits: one that changed
    // while it was read starts its wait now.
    auto [it, first] = since_.try_emplace(path, Failed{*after, now});
    Failed& failed = it->second;
    if (first)
        return false;
    if (failed.stamp != *after || now < failed.since) {
        failed = {*after, now};
        return false;
    }
    return now - failed.since >= kStandStillSeconds;
}

void FailingMessages::forget(const std::string& path) {
    since_.erase(path);
}

void FailingMessages::keepOnly(const std::vector<files::FileEntry>& listed) {
    std::map<std::string, Failed> kept;
    for (const files::FileEntry& file : listed)
        if (auto it = since_.find(file.path); it != since_.end())
            kept.insert(*it);
    since_.swap(kept);
}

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

bool ReadFolder(AppContext& ctx, FailingMessages& failing) {
    bool imported = false;
    if (!files::folderExists(ctx.inFolder()))
        throw noInFolderError();
    if (!files::folderExists(ctx.errorFolder()))
        files::createFolder(ctx.errorFolder());

    ReleaseMemoryAtEnd memory;
    const std::vector<files::FileEntry> listed = files::listFiles(ctx.inFolder());
    failing.keepOnly(listed);
    for (const files::FileEntry& file : listed) {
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
            // unreported, until it has failed unchanged for a while.
            if (!failing.failedUnchanged(file.path, files::stampOf(file.path), secondsOf(ctx.clock.now())))
                continue;
            // A message at fault, or one whose patient file is damaged,
            // fails the same way at every later scan: waiting mends
            // neither, so it is set aside (the patient file is untouched,
            // since the import writes last). Its stamp was taken just now:
            // a change since the failing read would have shown there, and
            // the moment before the move remains, as for a delete below.
            failing.forget(file.path);
            throw setAside(ctx, file, e);
        }
        failing.forget(file.path);
        imported = imported || !pnr.empty();
        // What stands under the name now is another message, or this one
        // written anew, unless it is still the very file read: it stays for
        // a later scan, which passes over the items merged already. What
        // remains is the moment between this look and the delete or move,
        // which go by the name; and a rewrite in place to the same size
        // within one tick of the file system's clock after the last write
        // before the read, which leaves the stamp as it was.
        if (files::stampOf(file.path) != beforeRead)
            continue;
        if (pnr.empty())
            files::moveFile(file.path, SetAsideName(ctx, file.name));
        else
            files::deleteFile(file.path);
    }
    return imported;
}

}  // namespace vistrel::import
