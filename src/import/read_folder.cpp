#include "import/read_folder.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <unistd.h>

#include "core/errors.h"
#include "import/prescription.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace vistrel::import {

namespace {

// How long a message that failed must have stood unchanged before the
// failure is taken for its own: until then a writer may still be adding to
// it, and a half-written message never parses. Counted by the program's
// steady clock alone: the file's times come from its writer's clock, which
// may be off, and the time of day jumps.
constexpr long long kStandStillMs = 30'000;
// The scans come every ten seconds by a timer that may fire a little
// early: the scan due 30 s after the first failure ends the wait.
constexpr long long kTickSlackMs = 2'000;

}  // namespace

MessageVersion versionOf(std::string_view bytes) {
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

void FailingMessages::noteFailure(const std::string& path, const MessageVersion& version, long long nowMs) {
    auto [it, first] = failures_.try_emplace(path, Failure{version, nowMs});
    if (!first && it->second.version != version)
        it->second = {version, nowMs};
}

bool FailingMessages::waitIsOver(const std::string& path, long long nowMs) const {
    const auto it = failures_.find(path);
    return it != failures_.end() && nowMs - it->second.sinceMs >= kStandStillMs - kTickSlackMs;
}

void FailingMessages::forget(const std::string& path) {
    failures_.erase(path);
}

void FailingMessages::keepOnly(const std::vector<files::FileEntry>& listed) {
    std::map<std::string, Failure> kept;
    for (const files::FileEntry& file : listed)
        if (auto it = failures_.find(file.path); it != failures_.end())
            kept.insert(*it);
    failures_.swap(kept);
}

namespace {

// "m.xml" → {"m", ".xml"}; "mXML" → {"m", "XML"}: the ending every name the
// import makes keeps, so that it is still taken for a message.
std::pair<std::string, std::string> stemAndEnding(const std::string& name) {
    const std::size_t tail = name.size() >= 4 && name[name.size() - 4] == '.' ? 4 : 3;
    const std::size_t at = name.size() >= tail ? name.size() - tail : 0;
    return {name.substr(0, at), name.substr(at)};
}

// `before`, `stem` and `after` as one name of at most `longest` bytes: the
// stem is cut at its end when they do not fit, never inside a character of
// UTF-8, so the name stays text and keeps what comes after the stem.
std::string fitted(const std::string& before, const std::string& stem, const std::string& after,
                   std::size_t longest) {
    if (before.size() + stem.size() + after.size() <= longest || before.size() + after.size() > longest)
        return before + stem + after;
    std::size_t keep = longest - before.size() - after.size();
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
        --keep;
    return before + stem.substr(0, keep) + after;
}

// The date and time that begin a set-aside name, every ':' removed.
std::string setAsideStamp(const AppContext& ctx) {
    const DateTime now = ctx.clock.now();
    std::string stamp = shortDate(now) + "_" + longTime(now) + "_";
    stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
    return stamp;
}

// The n-th name in `folder` for a file named `name` there after `before`:
// the name itself, then "<stem>_2<ending>" and so on, each fitted to the
// longest name the folder takes.
std::string nameBeside(const std::string& folder, const std::string& before, const std::string& name, int n) {
    const auto [stem, ending] = stemAndEnding(name);
    const std::string after = n == 1 ? ending : "_" + std::to_string(n) + ending;
    return folder + fitted(before, stem, after, files::longestName(folder));
}

// Renames `from` to the first of the names beside `name` that is free; the
// rename replaces nothing. The new path, or nothing when a thousand were
// taken.
std::optional<std::string> renameBeside(const std::string& from, const std::string& folder,
                                        const std::string& before, const std::string& name) {
    for (int n = 1; n <= 1000; ++n) {
        const std::string to = nameBeside(folder, before, name, n);
        if (files::renameNoReplace(from, to))
            return to;
    }
    return std::nullopt;
}

}  // namespace

std::string SetAsideName(const AppContext& ctx, const std::string& fileName) {
    return nameBeside(ctx.errorFolder(), setAsideStamp(ctx), fileName, 1);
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

// Begins the name of a claimed message: .~<token>~<name>.
const std::string kClaimMark = ".~";

std::string claimToken() {
    static const unsigned long long process = [] {
        std::random_device random;
        return (static_cast<unsigned long long>(random()) << 32) ^ random() ^
               static_cast<unsigned long long>(::getpid());
    }();
    static std::atomic<unsigned long long> next{0};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llx-%llx", process, next++);
    return buf;
}

// The name the message had before any claim.
std::string originalName(const std::string& name) {
    if (name.rfind(kClaimMark, 0) != 0)
        return name;
    const auto end = name.find('~', kClaimMark.size());
    return end == std::string::npos ? name : name.substr(end + 1);
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of(files::kSep) + 1);
}

// Gives a claimed message back to the scans: under its own name unless a
// file stands there by now, then under a new one beside it. Either way the
// rename replaces nothing. Where it stands now: still the claimed name
// when a thousand names were taken, which the next scan takes in all the
// same.
std::string giveBack(const std::string& claimed, const files::FileEntry& file) {
    try {
        if (std::optional<std::string> back = renameBeside(claimed, folderOf(file.path), "", originalName(file.name)))
            return *back;
    } catch (const AppError& e) {
        // Taken in meanwhile by another program scanning the folder.
        if (e.number() == err::kFileNotFound)
            return claimed;
        throw;
    }
    return claimed;
}

// The error `e` of a step on the claimed file, told of the message's name.
AppError namingTheMessage(const AppError& e, const std::string& claimed, const files::FileEntry& file) {
    std::string text = e.description();
    if (const auto at = text.find(claimed); at != std::string::npos)
        text.replace(at, claimed.size(), file.path);
    return AppError(e.number(), text, e.systemFault());
}

// After step `e` on the claimed message failed: gives the message back and
// the error to report, naming the message. Should it stay under the claimed
// name (the give-back failed too), the report says so: the next scan takes
// it in from there.
AppError failedAfterClaim(const AppError& e, const std::string& claimed, const files::FileEntry& file) {
    const AppError report = namingTheMessage(e, claimed, file);
    std::string stays;
    try {
        if (giveBack(claimed, file) == claimed && files::fileExists(claimed))
            stays = claimed;
    } catch (const AppError&) {
        stays = claimed;
    }
    if (stays.empty())
        return report;
    return AppError(report.number(), report.description() + "\r\nReceptfilen ligger kvar som: " + stays,
                    report.systemFault());
}

// A message is taken out of the incoming folder in two steps, so that no
// file put under its name after the read is ever deleted or set aside: it
// is first renamed, in one step, to a name of this program's own in the
// same folder ("claimed"), and the bytes renamed are compared with the bytes
// read (`read`). Only the bytes read are then deleted or moved; anything
// else is given back under a name that replaces nothing. No moment remains
// in which another file under the message's name is lost: only a writer
// that still holds the message open and writes into it after the
// comparison writes into a file that is gone. A claimed name ends as the
// message's did, so a message left claimed by a killed program is taken in
// by the next scan (its items merged already are passed over).
//
// Claims the message: the claimed name when it holds the bytes read;
// nothing when the message was renamed or taken away, or when another
// file was given back.
std::optional<std::string> claim(const files::FileEntry& file, const MessageVersion& read,
                                 const ScanMoments& moments) {
    const std::string folder = folderOf(file.path);
    const auto [stem, ending] = stemAndEnding(originalName(file.name));
    const std::string claimed =
        folder + fitted(kClaimMark + claimToken() + "~", stem, ending, files::longestName(folder));
    if (!files::renameOver(file.path, claimed))
        return std::nullopt;
    if (moments.claimed)
        moments.claimed(claimed);
    try {
        files::OpenedFile now(claimed);
        // Taken in by another program.
        if (now.missing())
            return std::nullopt;
        if (now.isOpen() && versionOf(now.readAll()) == read) {
            if (moments.confirmed)
                moments.confirmed(claimed);
            return claimed;
        }
    } catch (const AppError& e) {
        throw failedAfterClaim(e, claimed, file);
    }
    giveBack(claimed, file);
    return std::nullopt;
}

// Moves the claimed message to its set-aside name, or the next free one
// beside it; an Error folder removed since the scan began is made again.
std::string moveAside(const AppContext& ctx, const std::string& claimed, const files::FileEntry& file) {
    const std::string folder = ctx.errorFolder();
    if (!files::folderExists(folder))
        files::createFolder(folder);
    const std::string name = originalName(file.name);
    if (std::optional<std::string> target = renameBeside(claimed, folder, setAsideStamp(ctx), name))
        return *target;
    raiseSystem(err::kFileExists, SetAsideName(ctx, name));
}

// What a report says of a message that could not be set aside.
std::string notMoved(const AppContext& ctx, const files::FileEntry& file, const AppError& why) {
    return "Receptfilen " + file.path + " kunde inte flyttas till " + ctx.errorFolder() + ": " + why.description();
}

// Takes an imported message out of the incoming folder: deleted, or set
// aside when it had no number. A step that fails gives it back, so it waits
// under its name for the next scan.
void takeOut(const AppContext& ctx, const files::FileEntry& file, const MessageVersion& read, bool setAside,
             const ScanMoments& moments) {
    const std::optional<std::string> claimed = claim(file, read, moments);
    if (!claimed)
        return;
    try {
        if (setAside)
            moveAside(ctx, *claimed, file);
        else
            files::deleteFile(*claimed);
    } catch (const AppError& e) {
        // Taken in by another program.
        if (e.number() == err::kFileNotFound)
            return;
        const AppError report = failedAfterClaim(e, *claimed, file);
        if (!setAside)
            throw report;
        throw AppError(report.number(), notMoved(ctx, file, report), report.systemFault());
    }
}

// Moves a message that failed to the Error folder and gives the error to
// report: the import's, with a line naming where the message went, so that
// it can be brought back once the cause is mended. When the move fails the
// message is given back to the incoming folder, and the report says that
// it could not be moved, and why. Nothing when what stands under the name
// is not the version that failed.
std::optional<AppError> setAside(const AppContext& ctx, const files::FileEntry& file, const MessageVersion& failed,
                                 const AppError& failure, const ScanMoments& moments) {
    const std::optional<std::string> claimed = claim(file, failed, moments);
    if (!claimed)
        return std::nullopt;
    try {
        const std::string target = moveAside(ctx, *claimed, file);
        return AppError(failure.number(), failure.description() + "\r\nReceptfilen har flyttats till: " + target,
                        failure.systemFault());
    } catch (const AppError& e) {
        if (e.number() == err::kFileNotFound)
            return std::nullopt;
        return AppError(failure.number(),
                        failure.description() + "\r\n" + notMoved(ctx, file, failedAfterClaim(e, *claimed, file)),
                        failure.systemFault());
    }
}

enum class Read { OneVersion, Changing, NoMessage };

// Reads the message through one handle, its version looked at through the
// handle before and after: bytes written into it meanwhile show there, and
// the read is not one version. A write already under way when the scan
// looked has set the file's times before its bytes land, so the message is
// read a second time: bytes that landed during the first read show as a
// difference. What remains: a writer that stops half-way through a rewrite
// in place for longer than the reads take leaves a mixed file that is one
// version. Nothing but a regular file is read: a FIFO or a device put under
// the name is passed over, as the listing passes it over.
Read readMessage(const files::FileEntry& file, const ScanMoments& moments, std::string& bytes) {
    files::OpenedFile opened(file.path);
    if (!opened.isOpen())
        return Read::NoMessage;
    const files::FileStamp before = opened.stamp();
    if (moments.opened)
        moments.opened(file.path);
    bytes = opened.readAll();
    if (moments.read)
        moments.read(file.path);
    if (opened.stamp() != before || !opened.holds(bytes) || opened.stamp() != before)
        return Read::Changing;
    return Read::OneVersion;
}

}  // namespace

bool ReadFolder(AppContext& ctx, FailingMessages& failing, const ScanMoments& moments) {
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
        std::string bytes;
        const Read read = readMessage(file, moments, bytes);
        // Renamed by its sender, or taken in by another program: a new name
        // is a message for a later scan. Anything but a file put under the
        // name is no message.
        if (read == Read::NoMessage) {
            failing.forget(file.path);
            continue;
        }
        // Its sender is writing it: a later scan reads it whole.
        if (read == Read::Changing)
            continue;
        const MessageVersion version = versionOf(bytes);
        std::string pnr;
        try {
            const xml::Document msg = ParseMessage(bytes);
            bytes = std::string();
            pnr = ImportMessage(ctx, msg);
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
            const long long now = ctx.clock.steadyMs();
            failing.noteFailure(file.path, version, now);
            if (!failing.waitIsOver(file.path, now))
                continue;
            // A message at fault, or one whose patient file is damaged,
            // fails the same way at every later scan: waiting mends
            // neither, so it is set aside (the patient file is untouched,
            // since the import writes last).
            failing.forget(file.path);
            if (std::optional<AppError> report = setAside(ctx, file, version, e, moments))
                throw *report;
            continue;
        }
        failing.forget(file.path);
        imported = imported || !pnr.empty();
        if (moments.merged)
            moments.merged(file.path);
        takeOut(ctx, file, version, pnr.empty(), moments);
    }
    return imported;
}

}  // namespace vistrel::import
