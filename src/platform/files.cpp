#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"

namespace vistrel::files {

namespace {

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of(kSep);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of(kSep);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void raiseErrno(int e, const std::string& path) {
    std::string detail = path + " (" + std::strerror(e) + ")";
    switch (e) {
    case ENOENT: raiseSystem(err::kFileNotFound, detail);
    case EEXIST: raiseSystem(err::kFileExists, detail);
    case EACCES:
    case EPERM:
    case EROFS: raiseSystem(err::kPermissionDenied, detail);
    default: raiseSystem(err::kPathFileAccess, detail);
    }
}

bool statIs(const std::string& path, mode_t kind) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

}  // namespace

std::string readAllBytes(const std::string& path) {
    OpenedFile file(path);
    if (file.missing())
        raiseErrno(ENOENT, path);
    if (!file.isOpen())
        raiseSystem(err::kPathFileAccess, path);
    return file.readAll();
}

std::string temporaryName(const std::string& name) {
    const std::string stem = name.size() > 2 ? name.substr(0, name.size() - 2) : name;
    return "." + stem + "~";
}

namespace {

// Opens the save's temporary file, emptied and held under an exclusive
// lock. The name is fixed per target: a file a killed save left has no lock
// and is simply taken over. A second program saving the same file waits;
// when it gets the lock, the file may have been renamed into place or
// removed meanwhile, so it starts again on whatever the name holds now.
int openTemporary(const std::string& tmp) {
    for (;;) {
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return -1;
        int locked;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // A file system without locks still gets the save, as one program
        // saving alone needs none.
        if (locked != 0 && (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL))
            locked = 0;
        struct stat held {}, named {};
        if (locked != 0 || ::fstat(fd, &held) != 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        if (::lstat(tmp.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (::ftruncate(fd, 0) == 0)
                return fd;
            int e = errno;
            ::unlink(tmp.c_str());
            ::close(fd);
            errno = e;
            return -1;
        }
        ::close(fd);
    }
}

}  // namespace

namespace {

long long nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

FileStamp stampFrom(const struct stat& st) {
    return FileStamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                     static_cast<unsigned long long>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

}  // namespace

std::optional<FileStamp> writeAllBytes(const std::string& target, const std::string& bytes) {
    // A link is written through, so the file it names gets the content and
    // the link stays a link.
    std::string path = target;
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real)
            raiseErrno(errno, target);
        path = real;
        std::free(real);
    }
    const std::string folder = parentOf(path);
    if (!statIs(folder, S_IFDIR))
        raiseSystem(err::kPathNotFound, folder);
    if (statIs(path, S_IFDIR))
        raiseSystem(err::kPathFileAccess, path);
    // Replacing through a rename needs only the folder's permission; a file
    // marked read-only must still refuse to be written.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raiseSystem(err::kPermissionDenied, path);

    const std::string tmp = join(folder, temporaryName(nameOf(path)));
    int fd = openTemporary(tmp);
    if (fd < 0)
        raiseErrno(errno, path);

    // The lock goes with the descriptor: the temporary file is removed, or
    // renamed into place, before it is closed.
    auto fail = [&](int e) {
        ::unlink(tmp.c_str());
        ::close(fd);
        raiseErrno(e, path);
    };

    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones.
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    if (::fchmod(fd, mode) != 0)
        fail(errno);

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t put = ::write(fd, p, left);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0)
        fail(errno);
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno);
    // The rename sets the change time, so the version is read once the file
    // is in place. Should its size or modification time differ from what
    // was written, another program wrote it meanwhile: no version is given.
    struct stat placed {};
    const bool ours = ::fstat(fd, &placed) == 0 && placed.st_size == written.st_size &&
                      nanoseconds(placed.st_mtim) == nanoseconds(written.st_mtim);
    ::close(fd);
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (!ours)
        return std::nullopt;
    return stampFrom(placed);
}

bool endsInXml(std::string_view name) {
    if (name.size() < 3)
        return false;
    const std::string_view tail = name.substr(name.size() - 3);
    return std::toupper(static_cast<unsigned char>(tail[0])) == 'X' &&
           std::toupper(static_cast<unsigned char>(tail[1])) == 'M' &&
           std::toupper(static_cast<unsigned char>(tail[2])) == 'L';
}

std::string lockName(const std::string& name) {
    std::string lock = temporaryName(name);
    lock.back() = '#';
    return lock;
}

namespace {

// Whether the descriptor still names what `path` names: a holder that lets
// go removes the file, so a lock taken on a removed one is worth nothing.
bool stillNamed(int fd, const std::string& path) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

enum class Taken { Yes, Busy, Failed };

// An exclusive record lock on the whole file without waiting. Locks of
// open file descriptions exclude each other within one program too; where
// the system lacks them the classic kind does between programs; a file
// system with no record locks at all leaves the file unlocked.
Taken tryRecordLock(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int r = ::fcntl(fd, F_OFD_SETLK, &whole);
    if (r != 0 && errno == EINVAL)
        r = ::fcntl(fd, F_SETLK, &whole);
    if (r == 0 || errno == ENOLCK || errno == EOPNOTSUPP)
        return Taken::Yes;
    return errno == EAGAIN || errno == EACCES || errno == EINTR ? Taken::Busy : Taken::Failed;
}

// Removes the file at `path` when no program holds it under `take`'s lock.
bool removeUnheld(const std::string& path, bool (*take)(int)) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && take(fd) && stillNamed(fd, path) &&
                         ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool takeSaveLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }
bool takeRecordLock(int fd) { return tryRecordLock(fd) == Taken::Yes; }

}  // namespace

FileLock::FileLock(const std::string& path, int waitMs) : lockPath_(join(parentOf(path), lockName(nameOf(path)))) {
    const struct timespec pause {0, 20 * 1000 * 1000};
    for (int waited = 0;;) {
        int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            // No folder, no file in it to change: the change fails as it
            // would without the lock.
            if (errno == ENOENT || errno == ENOTDIR) {
                unneeded_ = true;
                return;
            }
            raiseErrno(errno, path);
        }
        const Taken taken = tryRecordLock(fd);
        if (taken == Taken::Yes && stillNamed(fd, lockPath_)) {
            fd_ = fd;
            return;
        }
        ::close(fd);
        // A lock on a file its holder has just removed is retried at once.
        if (taken == Taken::Yes)
            continue;
        if (waited >= waitMs)
            return;
        ::nanosleep(&pause, nullptr);
        waited += 20;
    }
}

FileLock::~FileLock() {
    if (fd_ < 0)
        return;
    // Removed while still held: whoever opened it meanwhile finds it gone
    // once the lock is theirs, and starts again.
    ::unlink(lockPath_.c_str());
    ::close(fd_);
}

int removeLeftovers(const std::string& folder) {
    std::vector<std::string> names;
    try {
        names = listFileNames(folder);
    } catch (const AppError&) {
        return 0;
    }
    int removed = 0;
    for (const std::string& name : names) {
        // Only what a save or a lock of a file named *.xml leaves: ".<name>.x~"
        // and ".<name>.x#".
        if (name.size() < 4 || name.front() != '.' || name.compare(name.size() - 3, 2, ".x") != 0)
            continue;
        const std::string path = join(folder, name);
        if (name.back() == '~')
            removed += removeUnheld(path, takeSaveLock);
        else if (name.back() == '#')
            removed += removeUnheld(path, takeRecordLock);
    }
    return removed;
}

OpenedFile::OpenedFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENOENT) {
            missing_ = true;
            return;
        }
        // A socket refuses to be opened at all.
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return;
        raiseErrno(e, path);
    }
    if (::fstat(fd_, &st) != 0) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        raiseErrno(e, path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Reads of the file itself may wait for a network file system.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileStamp OpenedFile::stamp() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        raiseErrno(errno, path_);
    return stampFrom(st);
}

std::string OpenedFile::readAll() {
    // Read straight into the text, sized to the file; a file that grows
    // meanwhile is read to its end all the same.
    std::string out;
    struct stat st {};
    std::size_t room = 1 << 16;
    if (::fstat(fd_, &st) == 0 && st.st_size > 0)
        room = static_cast<std::size_t>(st.st_size) + 1;
    std::size_t size = 0;
    for (;;) {
        if (out.size() < size + 1)
            out.resize(std::max(room, out.size() * 2));
        ssize_t got = ::pread(fd_, out.data() + size, out.size() - size, static_cast<off_t>(size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            raiseErrno(errno, path_);
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    out.resize(size);
    return out;
}

bool OpenedFile::holds(std::string_view bytes) {
    char piece[1 << 16];
    std::size_t at = 0;
    for (;;) {
        ssize_t got = ::pread(fd_, piece, sizeof piece, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            raiseErrno(errno, path_);
        }
        if (got == 0)
            return at == bytes.size();
        const std::size_t n = static_cast<std::size_t>(got);
        if (n > bytes.size() - at || std::memcmp(piece, bytes.data() + at, n) != 0)
            return false;
        at += n;
    }
}

bool renameOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Gone: renamed or taken away by another program.
    if (errno == ENOENT)
        return false;
    raiseErrno(errno, from);
}

namespace {

// A missing name is `from`'s unless `from` is there: then `to`'s folder is
// missing.
[[noreturn]] void raiseRenameErrno(int e, const std::string& from, const std::string& to) {
    struct stat st {};
    if (e == ENOENT && ::lstat(from.c_str(), &st) == 0)
        raiseSystem(err::kPathNotFound, parentOf(to));
    raiseErrno(e, e == ENOENT ? from : to);
}

}  // namespace

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int e = errno;
    if (e == EEXIST)
        return false;
    if (e != EINVAL && e != ENOSYS)
        raiseRenameErrno(e, from, to);
    // The file system cannot refuse in the rename: a link refuses an
    // existing name, and the unlink removes only `from`, which nobody else
    // renames over.
    if (::link(from.c_str(), to.c_str()) != 0) {
        e = errno;
        if (e == EEXIST)
            return false;
        if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS)
            raiseRenameErrno(e, from, to);
        // Nor links: a look, then a rename; only a file put under `to` in
        // the moment between them is replaced.
        if (fileExists(to) || folderExists(to))
            return false;
        if (::rename(from.c_str(), to.c_str()) != 0)
            raiseRenameErrno(errno, from, to);
        return true;
    }
    if (::unlink(from.c_str()) != 0) {
        e = errno;
        ::unlink(to.c_str());
        raiseErrno(e, from);
    }
    return true;
}

std::size_t longestName(const std::string& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

bool fileExists(const std::string& path) {
    return statIs(path, S_IFREG);
}

bool folderExists(const std::string& path) {
    return statIs(path, S_IFDIR);
}

void createFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == kSep)
        p.pop_back();
    if (::mkdir(p.c_str(), 0755) != 0) {
        int e = errno;
        if (e == ENOENT)
            raiseSystem(err::kPathNotFound, p);
        raiseErrno(e, p);
    }
}

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
}

std::optional<FileStamp> openedStampOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return std::nullopt;
    return stampFrom(st);
}

FileEntry getFile(const std::string& path) {
    if (!fileExists(path))
        raiseSystem(err::kFileNotFound, path);
    return {nameOf(path), path};
}

namespace {

// The folder opened for reading its entries; 76 when it is missing.
DIR* openFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR)
            raiseSystem(err::kPathNotFound, folder);
        raiseErrno(errno, folder);
    }
    return dir;
}

}  // namespace

std::vector<std::string> listFileNames(const std::string& folder) {
    DIR* dir = openFolder(folder);
    std::vector<std::string> out;
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // The entry says its type on most file systems; a link (to a file
        // or not) and an unknown type are asked of the file itself.
        const bool file = e->d_type == DT_REG ||
                          ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && fileExists(join(folder, name)));
        if (file)
            out.emplace_back(name);
    }
    ::closedir(dir);
    return out;
}

std::vector<FileEntry> listFiles(const std::string& folder) {
    std::vector<FileEntry> out;
    for (std::string& name : listFileNames(folder)) {
        std::string full = join(folder, name);
        out.push_back({std::move(name), std::move(full)});
    }
    return out;
}

void checkFolderListable(const std::string& folder) {
    ::closedir(openFolder(folder));
}

void moveFile(const std::string& from, const std::string& to) {
    if (!fileExists(from))
        raiseSystem(err::kFileNotFound, from);
    if (fileExists(to) || folderExists(to))
        raiseSystem(err::kFileExists, to);
    // link + unlink refuses an existing target even if one appears meanwhile.
    if (::link(from.c_str(), to.c_str()) != 0) {
        int e = errno;
        if (e != EXDEV && e != EPERM)
            raiseErrno(e, to);
        if (::rename(from.c_str(), to.c_str()) != 0)
            raiseErrno(errno, to);
        return;
    }
    if (::unlink(from.c_str()) != 0) {
        int e = errno;
        ::unlink(to.c_str());
        raiseErrno(e, from);
    }
}

void deleteFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG)
        raiseSystem(err::kFileNotFound, path);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raiseSystem(err::kPermissionDenied, path);
    if (::unlink(path.c_str()) != 0)
        raiseErrno(errno, path);
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == kSep)
        return folder + name;
    return folder + kSep + name;
}

}  // namespace vistrel::files
