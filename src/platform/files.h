#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::files {

// The folder separator of full paths on this system; folder paths that the
// program keeps (the data path) end in it.
constexpr char kSep = '/';

struct FileEntry {
    std::string name;  // the file's own name
    std::string path;  // its full path
};

// Every error these operations raise is a system fault (AppError::systemFault).

// What tells one version of a file from another: a whole-file write makes a
// new file (the safe write renames one over the old), so its identity or
// time changes. A program may put the modification time back (a restore
// from a backup); the change time it cannot set, so a rewrite in place
// shows there too.
struct FileStamp {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Whole-file single-byte text: bytes in, bytes out, nothing converted.
// Raises 53 when the file is missing, 75 when it cannot be read or is not
// a regular file.
std::string readAllBytes(const std::string& path);

// A file held open for reading: whatever is renamed over its name
// meanwhile, what is read and the versions looked at are of the one file
// opened. Only a regular file is read: the open never waits (a FIFO has
// no writer to wait for) and what is opened is asked of the handle, so
// that a FIFO, a device or a folder under the name is never read. Raises
// as readAllBytes does, except that a missing file, or anything but a
// regular file, opens nothing.
class OpenedFile {
public:
    explicit OpenedFile(const std::string& path);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    // A regular file was opened.
    bool isOpen() const { return fd_ >= 0; }
    // Nothing stood under the name.
    bool missing() const { return missing_; }
    // Asked through the handle, so a network file system asks the server.
    FileStamp stamp() const;
    // Every byte, from the start to the end as it is now.
    std::string readAll();
    // Whether the file, read again from the start, holds `bytes` and no
    // more. Compares piece by piece, without a second copy.
    bool holds(std::string_view bytes);

private:
    std::string path_;
    int fd_ = -1;
    bool missing_ = false;
};

// Renames in one step: whatever stands under `from` at that moment is what
// moves, and it replaces what `to` named. For a `to` that no other program
// uses. False when there is no `from`; other failures raise.
bool renameOver(const std::string& from, const std::string& to);

// Renames `from` to `to` unless a file or folder stands under `to`: then
// false, and nothing moves. Never replaces what appears under `to` at the
// same moment: where the file system cannot refuse in the rename itself, a
// link and an unlink do it, so `from` must be a name no other program
// writes to; where it cannot link either, a look comes before the rename,
// and only what appears under `to` between the two is replaced. Raises 53
// when there is no `from`, 76 when `to`'s folder is missing, 58 never.
bool renameNoReplace(const std::string& from, const std::string& to);

// The longest name, in bytes, that the file system of `folder` takes for a
// file in it.
std::size_t longestName(const std::string& folder);

// Replaces the whole file (creating it when missing) so that a reader sees
// either the old content or the new one, never a part: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target. A failure leaves the old file as it was
// and removes the temporary file; what a killed save left is taken over by
// the next save of the same file, or removed by removeLeftovers. Raises 76
// when the folder is missing and 70 when the file is read-only (no write
// permission bit); a link is written through to the file it names. Every
// error is a system fault. Returns the version of the file it wrote, or
// nothing when that cannot be told (another program wrote into it at once).
std::optional<FileStamp> writeAllBytes(const std::string& path, const std::string& bytes);

// The name of the temporary file that a save of the file `name` uses, in
// the same folder: always the same for one name, hidden, ending in '~'
// (never in "xml", so no listing of documents takes it for one), and no
// longer than `name` once that has three characters, so it fits wherever
// the file fits.
std::string temporaryName(const std::string& name);

// The name of the lock file beside the file `name`, in the same folder:
// hidden, as long as the temporary name and ending in '#' (never in "xml").
std::string lockName(const std::string& name);

// A lock on one file held across a whole read, change and write of it,
// between programs on one computer and on others sharing the folder over a
// network: an exclusive record lock on the lock file beside it, which
// stays put while saves rename new versions over the file. The lock file
// exists only while the lock is held; one a killed program left is taken
// over (see removeLeftovers).
class FileLock {
public:
    // Waits at most `waitMs` milliseconds for another holder to let go,
    // polling; nothing held then (false from held()) when it does not. A
    // file system without record locks gives a lock that excludes nobody,
    // and so does a folder that does not exist (nothing can be written
    // there). Raises the file system's error when no lock file can be made.
    FileLock(const std::string& path, int waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0 || unneeded_; }

private:
    std::string lockPath_;
    int fd_ = -1;
    bool unneeded_ = false;
};

// Removes, in the folder, what killed programs left beside its files: the
// temporary files of saves and the lock files, each only when no program
// holds it. Returns how many were removed; a folder that cannot be read
// removes nothing.
int removeLeftovers(const std::string& folder);

bool fileExists(const std::string& path);

// A name ends in "xml", in any case, with or without a dot: the names the
// program takes for documents (message files and patient files alike).
bool endsInXml(std::string_view name);

// The stamp of a file, or nothing when there is no such file.
std::optional<FileStamp> stampOf(const std::string& path);
// The same read through the opened file: a network file system then asks
// the server, where a bare look may answer from what it saw before.
std::optional<FileStamp> openedStampOf(const std::string& path);
bool folderExists(const std::string& path);

// One level only: raises 76 when the parent is missing, 58 when it exists.
void createFolder(const std::string& path);

// Looks a file up; raises 53 when there is none.
FileEntry getFile(const std::string& path);

// Every file directly in the folder, in the order the system yields them.
// Raises 76 when the folder is missing.
std::vector<FileEntry> listFiles(const std::string& folder);
// The same, the names alone.
std::vector<std::string> listFileNames(const std::string& folder);
// Raises what a listing of the folder raises when it cannot be opened,
// without reading it.
void checkFolderListable(const std::string& folder);

// Raises 53 when the source is missing, 58 when the target exists.
void moveFile(const std::string& from, const std::string& to);

// Without forcing: a read-only file (no write permission bit) is not
// deleted and raises 70.
void deleteFile(const std::string& path);

// Joins a folder and a name with exactly one separator between them.
std::string join(const std::string& folder, const std::string& name);

}  // namespace vistrel::files
