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
    return it != failures_.end() && nowMs - it->second.sinceMs >= kStandStillMs;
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

// A message is taken out of the incoming folder in two steps, so that no
// file put under its name after the read is ever deleted or set aside: it
// is first renamed, in one step, to a name of this program's own in the
// same folder ("claimed"), and the bytes renamed are compared with the bytes
// read. Only the bytes read are then deleted or moved; anything else is
// given back under a name that replaces nothing. No moment remains in which
// another file under the message's name is lost: only a writer that still
// holds the message open and writes into it after the comparison writes
// into a file that is gone. A claimed name ends as the message's did, so a
// message left claimed by a killed program is taken in by the next scan
// (its items merged already are passed over).
const std::string kClaimMark = ".~";

std::string claimToken() {
    static const unsigned long long process = [] {
        std::random_device random;
        return (static_cast<unsigned long long>(random()) << 32) ^ random() ^ static_cast<unsigned long long>(::getpid());
    }();
    static std::atomic<unsigned long long> next{0};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llx-%llx", process, next++);
    return buf;
}

// The name the message had before any claim: .~<token>~<name>.
std::string originalName(const std::string& name) {
    if (name.rfind(kClaimMark, 0) != 0)
        return name;
    const auto end = name.find('~', kClaimMark.size());
    return end == std::string::npos ? name : name.substr(end + 1);
}

std::string claimName(const std::string& name) {
    constexpr std::size_t kLongestName = 255;
    const std::string prefix = kClaimMark + claimToken() + "~";
    std::string original = originalName(name);
    // Keeps the end, so the name still ends as a message's does.
    if (prefix.size() + original.size() > kLongestName)
        original.erase(0, prefix.size() + original.size() - kLongestName);
    return prefix + original;
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of(files::kSep) + 1);
}

// The version of the file at `path` as it is now; nothing when it is gone.
std::optional<MessageVersion> versionNow(const std::string& path) {
    files::OpenedFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    return versionOf(file.readAll());
}

// Gives a claimed message back to the scans: under its own name unless a
// file stands there by now, then under a new one beside it. Either way the
// rename replaces nothing.
void giveBack(const std::string& claimed, const files::FileEntry& file) {
    const std::string folder = folderOf(file.path);
    const std::string name = originalName(file.name);
    // "m.xml" → "m_2.xml"; "mXML" → "m_2XML".
    const std::size_t tail = name.size() >= 4 && name[name.size() - 4] == '.' ? 4 : 3;
    const std::string stem = name.substr(0, name.size() - tail), ending = name.substr(name.size() - tail);
    try {
        for (int n = 1; n <= 1000; ++n) {
            const std::string to = folder + (n == 1 ? name : stem + "_" + std::to_string(n) + ending);
            if (files::renameNoReplace(claimed, to))
                return;
        }
    } catch (const AppError& e) {
        // Taken in meanwhile by another program scanning the folder.
        if (e.number() == err::kFileNotFound)
            return;
        throw;
    }
    // A thousand names taken: it stays claimed, and the next scan takes it
    // in under that name.
}

// Claims the message and tells whether the claimed file holds the bytes
// read (`read`): then their name, else nothing. A file that is not the one
// read is given back; one that is gone was renamed or taken away.
std::optional<std::string> claim(const files::FileEntry& file, const MessageVersion& read) {
    const std::string claimed = folderOf(file.path) + claimName(file.name);
    if (!files::renameOver(file.path, claimed))
        return std::nullopt;
    const std::optional<MessageVersion> now = versionNow(claimed);
    if (!now)
        return std::nullopt;
    if (*now != read) {
        giveBack(claimed, file);
        return std::nullopt;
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

// Takes an imported message out of the incoming folder: deleted, or set
// aside when it had no number. A step that fails gives it back, so it waits
// under its name for the next scan.
void takeOut(const AppContext& ctx, const files::FileEntry& file, const MessageVersion& read, bool setAside) {
    const std::optional<std::string> claimed = claim(file, read);
    if (!claimed)
        return;
    try {
        if (setAside)
            files::moveFile(*claimed, SetAsideName(ctx, originalName(file.name)));
        else
            files::deleteFile(*claimed);
    } catch (const AppError& e) {
        if (e.number() == err::kFileNotFound)
            return;
        giveBack(*claimed, file);
        throw namingTheMessage(e, *claimed, file);
    }
}

// Moves a message that failed to the Error folder and gives the error to
// report: the import's, with a line naming where the message went, so that
// it can be brought back once the cause is mended. When the move fails the
// message stays in the incoming folder and the error is the import's alone.
// Nothing when what stands under the name is not the version that failed.
std::optional<AppError> setAside(const AppContext& ctx, const files::FileEntry& file, const MessageVersion& failed,
                                 const AppError& failure) {
    const std::optional<std::string> claimed = claim(file, failed);
    if (!claimed)
        return std::nullopt;
    const std::string target = SetAsideName(ctx, originalName(file.name));
    try {
        files::moveFile(*claimed, target);
    } catch (const AppError& e) {
        if (e.number() == err::kFileNotFound)
            return std::nullopt;
        giveBack(*claimed, file);
        return failure;
    }
    return AppError(failure.number(), failure.description() + "\r\nReceptfilen har flyttats till: " + target,
                    failure.systemFault());
}

enum class Read { oneVersion, changing, gone };

// Reads the message through one handle, its version looked at through the
// handle before and after: bytes written into it meanwhile show there, and
// the read is not one version. A write already under way when the scan
// looked has set the file's times before its bytes land, so the message is
// read a second time: bytes that landed during the first read show as a
// difference. What remains: a writer that stops half-way through a rewrite
// in place for longer than the reads take leaves a mixed file that is one
// version.
Read readMessage(const files::FileEntry& file, const ScanMoments& moments, std::string& bytes) {
    files::OpenedFile opened(file.path);
    if (!opened.isOpen())
        return Read::gone;
    const files::FileStamp before = opened.stamp();
    if (moments.opened)
        moments.opened(file.path);
    bytes = opened.readAll();
    if (moments.read)
        moments.read(file.path);
    if (opened.stamp() != before || !opened.holds(bytes) || opened.stamp() != before)
        return Read::changing;
    return Read::oneVersion;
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
        // is a message for a later scan.
        if (read == Read::gone) {
            failing.forget(file.path);
            continue;
        }
        // Its sender is writing it: a later scan reads it whole.
        if (read == Read::changing)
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
            if (std::optional<AppError> report = setAside(ctx, file, version, e))
                throw *report;
            continue;
        }
        failing.forget(file.path);
        imported = imported || !pnr.empty();
        if (moments.merged)
            moments.merged(file.path);
        takeOut(ctx, file, version, pnr.empty());
    }
    return imported;
}

}  // namespace vistrel::import
