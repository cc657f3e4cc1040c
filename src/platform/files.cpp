#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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
    case ENOENT: raisePlatform(err::kFileNotFound, detail);
    case EEXIST: raisePlatform(err::kFileExists, detail);
    case EACCES:
    case EPERM:
    case EROFS: raisePlatform(err::kPermissionDenied, detail);
    default: raisePlatform(err::kPathFileAccess, detail);
    }
}

bool statIs(const std::string& path, mode_t kind) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

}  // namespace

std::string readAllBytes(const std::string& path) {
    if (statIs(path, S_IFDIR))
        raisePlatform(err::kPathFileAccess, path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseErrno(errno, path);
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int e = errno;
            ::close(fd);
            raiseErrno(e, path);
        }
        if (got == 0)
            break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return out;
}

void writeAllBytes(const std::string& target, const std::string& bytes) {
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
        raisePlatform(err::kPathNotFound, folder);
    if (statIs(path, S_IFDIR))
        raisePlatform(err::kPathFileAccess, path);
    // Replacing through a rename needs only the folder's permission; a file
    // marked read-only must still refuse to be written.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raisePlatform(err::kPermissionDenied, path);

    std::string tmpl = join(folder, "." + nameOf(path) + ".tmp-XXXXXX");
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        raiseErrno(errno, path);

    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(tmpl.c_str());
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
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        raiseErrno(e, path);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        raiseErrno(e, path);
    }
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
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
            raisePlatform(err::kPathNotFound, p);
        raiseErrno(e, p);
    }
}

FileEntry getFile(const std::string& path) {
    if (!fileExists(path))
        raisePlatform(err::kFileNotFound, path);
    return {nameOf(path), path};
}

std::vector<FileEntry> listFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR)
            raisePlatform(err::kPathNotFound, folder);
        raiseErrno(errno, folder);
    }
    std::vector<FileEntry> out;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string full = join(folder, name);
        if (fileExists(full))
            out.push_back({name, full});
    }
    ::closedir(dir);
    return out;
}

void moveFile(const std::string& from, const std::string& to) {
    if (!fileExists(from))
        raisePlatform(err::kFileNotFound, from);
    if (fileExists(to) || folderExists(to))
        raisePlatform(err::kFileExists, to);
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
        raisePlatform(err::kFileNotFound, path);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raisePlatform(err::kPermissionDenied, path);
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
