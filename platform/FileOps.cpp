// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "FileOps.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemReason(int ACode) { return std::strerror(ACode); }

// Closes a descriptor when it goes out of scope.
class TFd {
public:
    explicit TFd(int AFd = -1) : FFd(AFd) {}
    ~TFd() { Reset(-1); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() {
        int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Keeps errno, which the caller may still have to read.
    void Reset(int AFd) {
        if (FFd >= 0) {
            const int code = errno;
            close(FFd);
            errno = code;
        }
        FFd = AFd;
    }

private:
    int FFd;
};

std::string FolderOf(const std::string& APath) {
    const size_t slash = APath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : APath.substr(0, slash);
}

std::string NameOf(const std::string& APath) {
    const size_t slash = APath.rfind('/');
    return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

// The kernel's name for an open descriptor: readlink() gives the path it was
// reached by, and linkat() through it names an unnamed file.
std::string DescriptorPath(int AFd) { return "/proc/self/fd/" + std::to_string(AFd); }

bool WriteAll(int AFd, const char* AData, size_t ALength) {
    while (ALength > 0) {
        const ssize_t done = write(AFd, AData, ALength);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        AData += done;
        ALength -= static_cast<size_t>(done);
    }
    return true;
}

// What a save replaces: a name in a folder, and the file it held.
struct TTarget {
    TFd Folder;  // O_PATH descriptor; every later step works relative to it
    std::string Name;
    bool Existed = false;       // a file stood there before the save
    bool CreatedEmpty = false;  // the save created it empty to follow a dangling link
    struct stat File {};        // that file, when Existed or CreatedEmpty
};

// Fills in the folder and name of the file open as AFile from the path the
// kernel followed to reach it, and checks that the name still leads there.
int LocateOpenFile(int AFile, TTarget& ATarget) {
    char path[PATH_MAX];
    const ssize_t length = readlink(DescriptorPath(AFile).c_str(), path, sizeof path);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= sizeof path) return ENAMETOOLONG;
    const std::string resolved(path, static_cast<size_t>(length));
    if (resolved.empty() || resolved[0] != '/') return ENOENT;  // not reachable by a path
    ATarget.Folder.Reset(open(FolderOf(resolved).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (ATarget.Folder.Get() < 0) return errno;
    ATarget.Name = NameOf(resolved);
    struct stat there {};
    if (fstatat(ATarget.Folder.Get(), ATarget.Name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // Moved or replaced since it was opened (a deleted file's path ends in " (deleted)").
    if (there.st_dev != ATarget.File.st_dev || there.st_ino != ATarget.File.st_ino) return ENOENT;
    return 0;
}

// Finds what a save of APath replaces, following symbolic links exactly where
// opening APath would follow them: the kernel resolves the name, so its link
// rules apply, and a link it refuses fails here with its reason.
int FindTarget(const std::string& APath, TTarget& ATarget) {
    TFd file(open(APath.c_str(), O_PATH | O_CLOEXEC));
    if (file.Get() < 0 && errno == ENOENT) {
        TFd entry(open(APath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.Get() < 0) {
            if (errno != ENOENT) return errno;
            // No such name: the save makes a new file there.
            ATarget.Folder.Reset(open(FolderOf(APath).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (ATarget.Folder.Get() < 0) return errno;
            ATarget.Name = NameOf(APath);
            return 0;
        }
        struct stat link {};
        if (fstat(entry.Get(), &link) != 0) return errno;
        if (S_ISLNK(link.st_mode)) {
            // A link to a missing file. Whether the kernel follows it depends
            // on who owns it and where it lies, so ask the kernel the way a
            // plain save would: create the file through it.
            file.Reset(open(APath.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
            if (file.Get() < 0) return errno;
            ATarget.CreatedEmpty = true;
        } else {
            file.Reset(open(APath.c_str(), O_PATH | O_CLOEXEC));  // it appeared meanwhile
        }
    }
    if (file.Get() < 0) return errno;
    if (fstat(file.Get(), &ATarget.File) != 0) return errno;
    if (S_ISDIR(ATarget.File.st_mode)) return EISDIR;
    if (const int error = LocateOpenFile(file.Get(), ATarget)) return error;
    ATarget.Existed = !ATarget.CreatedEmpty;
    return 0;
}

// Undoes the creation of a dangling link's target, unless someone wrote to it.
void RemoveCreatedEmpty(const TTarget& ATarget) {
    struct stat now {};
    if (ATarget.Folder.Get() < 0 || fstatat(ATarget.Folder.Get(), ATarget.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (now.st_dev == ATarget.File.st_dev && now.st_ino == ATarget.File.st_ino && now.st_size == 0)
        (void)unlinkat(ATarget.Folder.Get(), ATarget.Name.c_str(), 0);
}

// A name no other file in the folder is likely to have: ".NAME.XXXXXX".
std::string FreshName(const std::string& ABase) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(mix >>= 5);
    }
    std::string name = "." + ABase + ".";
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

constexpr int kNameAttempts = 100;

// The file that receives the new content. It stays unnamed while it is
// written, so that a process killed meanwhile leaves nothing behind; it gets a
// name only for the rename. On a file system without unnamed files it is
// created with a name at once. A name it still has when it goes is removed.
class TNewFile {
public:
    TNewFile(int AFolder, std::string ABase) : FFolder(AFolder), FBase(std::move(ABase)) {}
    ~TNewFile() {
        if (!FName.empty()) (void)unlinkat(FFolder, FName.c_str(), 0);
    }
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    int Fd() const { return FFd.Get(); }

    // Mode 0666: the kernel takes the umask off, as for any new file.
    int Create() {
        FFd.Reset(openat(FFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (FFd.Get() >= 0) return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR) return errno;  // EISDIR: a kernel without O_TMPFILE
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = FreshName(FBase);
            FFd.Reset(openat(FFolder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (FFd.Get() >= 0) {
                FName = name;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    // Names the file (if it is still unnamed) and closes it.
    int NameAndClose() {
        for (int attempt = 0; FName.empty(); ++attempt) {
            if (attempt == kNameAttempts) return EEXIST;
            const std::string name = FreshName(FBase);
            if (linkat(AT_FDCWD, DescriptorPath(FFd.Get()).c_str(), FFolder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                FName = name;
            else if (errno != EEXIST)
                return errno;
        }
        return close(FFd.Release()) == 0 ? 0 : errno;
    }

    int RenameOver(const std::string& ATargetName) {
        if (renameat(FFolder, FName.c_str(), FFolder, ATargetName.c_str()) != 0) return errno;
        FName.clear();
        return 0;
    }

private:
    int FFolder;
    std::string FBase;
    TFd FFd;
    std::string FName;  // empty while the file has no name
};

int WriteInPlaceOf(const TTarget& ATarget, const std::string& ABytes) {
    TNewFile file(ATarget.Folder.Get(), ATarget.Name);
    if (const int error = file.Create()) return error;
    if (ATarget.Existed) {
        if (fchmod(file.Fd(), ATarget.File.st_mode & 07777) != 0) return errno;
        if (ATarget.File.st_uid != geteuid() || ATarget.File.st_gid != getegid()) {
            // Keep the owner when we may (root saving another user's file); else keep ours.
            if (fchown(file.Fd(), ATarget.File.st_uid, ATarget.File.st_gid) != 0) {
                // Not ours to give away: the new file stays ours.
            }
        }
    }
    if (!WriteAll(file.Fd(), ABytes.data(), ABytes.size())) return errno;
    if (fsync(file.Fd()) != 0) return errno;
    if (const int error = file.NameAndClose()) return error;
    if (const int error = file.RenameOver(ATarget.Name)) return error;
    // Make the rename itself durable.
    TFd folder(openat(ATarget.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) (void)fsync(folder.Get());
    return 0;
}

}  // namespace

TFileRead ReadWholeFile(const std::string& APath, std::uint64_t AMaxBytes) {
    TFileRead result;
    TFd fd(open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return result;  // no such file
        if (code == EISDIR) return result;
        result.Outcome = TReadOutcome::Failed;
        result.Reason = SystemReason(code);
        return result;
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) {
        result.Outcome = TReadOutcome::Failed;
        result.Reason = SystemReason(errno);
        return result;
    }
    if (S_ISDIR(info.st_mode)) return result;  // a folder of that name is no file
    if (!S_ISREG(info.st_mode)) {
        result.Outcome = TReadOutcome::Failed;
        result.Reason = "not a regular file";
        return result;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > AMaxBytes) {
        result.Outcome = TReadOutcome::TooLarge;
        return result;
    }
    result.Outcome = TReadOutcome::Read;
    result.Bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < result.Bytes.size()) {
        const ssize_t got = read(fd.Get(), result.Bytes.data() + done, result.Bytes.size() - done);
        if (got == 0) break;  // it shrank since fstat
        if (got < 0) {
            if (errno == EINTR) continue;
            // Keep what came before the failure, as at the end of the file.
            result.Outcome = TReadOutcome::Failed;
            result.Reason = SystemReason(errno);
            break;
        }
        done += static_cast<size_t>(got);
    }
    result.Bytes.resize(done);
    return result;
}

std::string ReplaceFileAtomically(const std::string& APath, const std::string& ABytes) {
    TTarget target;
    int error = FindTarget(APath, target);
    // Renaming over a file needs only the folder to be writable; a plain
    // write would need the file to be, and that is the right the user gave.
    if (error == 0 && (target.Existed || target.CreatedEmpty) &&
        faccessat(target.Folder.Get(), target.Name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    if (error == 0) error = WriteInPlaceOf(target, ABytes);
    if (error != 0 && target.CreatedEmpty) RemoveCreatedEmpty(target);
    return error == 0 ? std::string() : SystemReason(error);
}
