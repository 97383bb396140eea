// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FinalLink.h"
#include "UniqueFd.h"

namespace {

std::string SystemReason(int ACode) { return std::strerror(ACode); }

// The kernel's name for an open descriptor, as long as /proc is there:
// linkat() through it names an unnamed file.
std::string DescriptorPath(int AFd) { return "/proc/self/fd/" + std::to_string(AFd); }

// Why a path could not be followed, in the system's words, and for a link our
// own rule refused, which link that is.
std::string ReasonFor(int ACode, bool ARefusedLink) {
    if (!ARefusedLink) return SystemReason(ACode);
    return SystemReason(ACode) +
           " (a symbolic link that belongs to another user, in a folder that all may write such as /tmp, is not "
           "followed)";
}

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
    bool RefusedLink = false;   // our own link rule refused a link on the way
    struct stat File {};        // that file, when Existed or CreatedEmpty
};

// FindTarget's answer when the entry our walk found changed before it was
// opened: a name another user may fill (in a sticky folder that all may
// write) was filled, emptied or replaced meanwhile.
constexpr int kReplacedMeanwhile = -2;

// How often the walk is done again when the entry changed under it.
constexpr int kWalks = 4;

// Finds what a save of APath replaces. The final symbolic links are followed
// by our own rule; the entry that rule ends at is then opened relative to the
// folder it found it in, without following a link there (one that appeared
// since was never looked at), and must be the very entry the walk found. A
// link to a missing file creates that file where the link leads, and only
// there: O_EXCL, so that nothing another user put there meanwhile is opened
// instead. The folder is held open, so the save needs neither /proc nor a
// path the system could not take whole.
int FindTargetOnce(const std::string& APath, TTarget& ATarget) {
    ATarget.Existed = false;
    ATarget.CreatedEmpty = false;
    TFinalEntry final;
    const int error = ResolveFinalLinks(APath, final);
    ATarget.RefusedLink = final.RefusedLink;
    if (error != 0) return error;
    ATarget.Folder.Swap(final.Folder);
    ATarget.Name = final.Name;
    const int folder = ATarget.Folder.Get();
    TFd file;
    if (final.Exists) {
        file.Reset(openat(folder, ATarget.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (file.Get() < 0) return errno == ENOENT ? kReplacedMeanwhile : errno;
    } else {
        if (!final.ThroughLink) return 0;  // no such name: the save makes a new file there
        file.Reset(openat(folder, ATarget.Name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
        if (file.Get() < 0) return errno == EEXIST ? kReplacedMeanwhile : errno;
        ATarget.CreatedEmpty = true;
    }
    if (fstat(file.Get(), &ATarget.File) != 0) return errno;
    if (final.Exists && (ATarget.File.st_dev != final.Entry.st_dev || ATarget.File.st_ino != final.Entry.st_ino))
        return kReplacedMeanwhile;  // a link or another file now stands there
    if (S_ISDIR(ATarget.File.st_mode)) return EISDIR;
    ATarget.Existed = final.Exists;
    return 0;
}

int FindTarget(const std::string& APath, TTarget& ATarget) {
    for (int walk = 1;; ++walk) {
        const int error = FindTargetOnce(APath, ATarget);
        if (error != kReplacedMeanwhile || walk == kWalks) return error;
    }
}

// Undoes the creation of a dangling link's target, by its name in the folder
// it was created in, unless someone wrote to it.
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

// NameAndClose's answer when an unnamed file cannot be given a name here:
// there is no /proc, and the kernel refuses to link the descriptor itself
// (kernels before 6.10 allow that only with CAP_DAC_READ_SEARCH).
constexpr int kCannotName = -1;

// The file that receives the new content. Where it can, it stays unnamed
// while it is written, so that a process killed meanwhile leaves nothing
// behind, and gets a name only for the rename; otherwise it is created with a
// name at once. A name it still has when it goes is removed.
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
    int Create(bool AUnnamed) {
        if (AUnnamed) {
            FFd.Reset(openat(FFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            if (FFd.Get() >= 0) return 0;
            if (errno != EOPNOTSUPP && errno != EISDIR) return errno;  // EISDIR: a kernel without O_TMPFILE
        }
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
            const int error = LinkAs(name);
            if (error == 0)
                FName = name;
            else if (error != EEXIST)
                return error;
        }
        return close(FFd.Release()) == 0 ? 0 : errno;
    }

    // Lets go of an unnamed file, and so of the space it takes.
    void Discard() { FFd.Reset(-1); }

    int RenameOver(const std::string& ATargetName) {
        if (renameat(FFolder, FName.c_str(), FFolder, ATargetName.c_str()) != 0) return errno;
        FName.clear();
        return 0;
    }

private:
    // Gives the unnamed file the name AName: through /proc, which any user
    // may, or, without /proc, by its descriptor where that is allowed.
    int LinkAs(const std::string& AName) {
        if (linkat(AT_FDCWD, DescriptorPath(FFd.Get()).c_str(), FFolder, AName.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT) return errno;
        if (linkat(FFd.Get(), "", FFolder, AName.c_str(), AT_EMPTY_PATH) == 0) return 0;
        return errno == ENOENT || errno == EPERM ? kCannotName : errno;
    }

    int FFolder;
    std::string FBase;
    TFd FFd;
    std::string FName;  // empty while the file has no name
};

// Creates AFile, gives it the old file's permissions, writes ABytes, syncs
// and names it.
int WriteNewFile(TNewFile& AFile, bool AUnnamed, const TTarget& ATarget, const std::string& ABytes) {
    if (const int error = AFile.Create(AUnnamed)) return error;
    if (ATarget.Existed) {
        if (fchmod(AFile.Fd(), ATarget.File.st_mode & 07777) != 0) return errno;
        if (ATarget.File.st_uid != geteuid() || ATarget.File.st_gid != getegid()) {
            // Keep the owner when we may (root saving another user's file); else keep ours.
            if (fchown(AFile.Fd(), ATarget.File.st_uid, ATarget.File.st_gid) != 0) {
                // Not ours to give away: the new file stays ours.
            }
        }
    }
    if (!WriteAll(AFile.Fd(), ABytes.data(), ABytes.size())) return errno;
    if (fsync(AFile.Fd()) != 0) return errno;
    return AFile.NameAndClose();
}

int WriteInPlaceOf(const TTarget& ATarget, const std::string& ABytes) {
    TNewFile unnamed(ATarget.Folder.Get(), ATarget.Name);
    TNewFile named(ATarget.Folder.Get(), ATarget.Name);
    TNewFile* file = &unnamed;
    int error = WriteNewFile(unnamed, true, ATarget, ABytes);
    if (error == kCannotName) {
        // Written for nothing: write it again under a name of its own.
        unnamed.Discard();
        file = &named;
        error = WriteNewFile(named, false, ATarget, ABytes);
    }
    if (error != 0) return error;
    if (const int renamed = file->RenameOver(ATarget.Name)) return renamed;
    // Make the rename itself durable.
    TFd folder(openat(ATarget.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) (void)fsync(folder.Get());
    return 0;
}

}  // namespace

namespace {

TFileRead Failure(std::string AReason) {
    TFileRead result;
    result.Outcome = TReadOutcome::Failed;
    result.Reason = std::move(AReason);
    return result;
}

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

TFileRead ReadWholeFile(const std::string& APath, std::uint64_t AMaxBytes, std::uint64_t AMaxLineEnds) {
    TFileRead result;
    TFinalEntry final;
    if (const int code = ResolveFinalLinks(APath, final)) {
        if (code == ENOENT || code == ENOTDIR) return result;  // no such file
        return Failure(ReasonFor(code, final.RefusedLink));
    }
    if (!final.Exists || S_ISDIR(final.Entry.st_mode)) return result;  // no file, and a folder of that name is none
    // Opened where our walk found it, without following a link there: a link
    // that appeared since was never looked at.
    const char* const replaced = "it was replaced while it was being opened";
    TFd fd(openat(final.Folder.Get(), final.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        if (errno == ELOOP || errno == ENOENT) return Failure(replaced);  // a link stands there now, or nothing
        return Failure(SystemReason(errno));
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) return Failure(SystemReason(errno));
    if (info.st_dev != final.Entry.st_dev || info.st_ino != final.Entry.st_ino) return Failure(replaced);
    if (!S_ISREG(info.st_mode)) return Failure("not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > AMaxBytes) {
        result.Outcome = TReadOutcome::TooLarge;
        return result;
    }
    result.Outcome = TReadOutcome::Read;
    // Reserved, not filled: the pages are touched only as the bytes arrive,
    // so a file refused for its line ends early costs only what was read.
    result.Bytes.reserve(static_cast<size_t>(size));
    std::string chunk(static_cast<size_t>(std::min<std::uint64_t>(size, kReadChunk)), '\0');
    std::uint64_t lineEnds = 0;
    while (result.Bytes.size() < size) {
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(size - result.Bytes.size(), chunk.size()));
        const ssize_t got = read(fd.Get(), chunk.data(), want);
        if (got == 0) break;  // it shrank since fstat
        if (got < 0) {
            if (errno == EINTR) continue;
            // Keep what came before the failure, as at the end of the file.
            result.Outcome = TReadOutcome::Failed;
            result.Reason = SystemReason(errno);
            break;
        }
        lineEnds += static_cast<std::uint64_t>(std::count(chunk.data(), chunk.data() + got, '\n'));
        if (lineEnds > AMaxLineEnds) {
            result.Outcome = TReadOutcome::TooManyLines;
            result.Bytes = std::string();
            return result;
        }
        result.Bytes.append(chunk.data(), static_cast<size_t>(got));
    }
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
    if (error == 0) return {};
    if (error == kReplacedMeanwhile) return "it was replaced while it was being saved";
    return ReasonFor(error, target.RefusedLink);
}

std::string WorkingFolder() {
    // glibc sizes the buffer itself and, where the path is longer than the
    // kernel gives out, finds it by walking up the folders.
    char* const path = getcwd(nullptr, 0);
    if (!path) return {};
    std::string folder(path);
    std::free(path);
    return folder;
}
