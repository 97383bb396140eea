#include "FileOps.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string SystemReason(int ACode) { return std::strerror(ACode); }

// Closes a descriptor when it goes out of scope.
class TFd {
public:
    explicit TFd(int AFd) : FFd(AFd) {}
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() {
        int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

std::string FolderOf(const std::string& APath) {
    const size_t slash = APath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : APath.substr(0, slash);
}

// Follows symbolic links to the file that a write should replace. The target
// need not exist (a dangling link creates it). Fails with ELOOP on a cycle.
bool ResolveLinks(const std::string& APath, std::string& ATarget, int& AError) {
    std::string path = APath;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            ATarget = path;
            return true;
        }
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = readlink(path.c_str(), link.data(), PATH_MAX);
        if (length < 0) {
            AError = errno;
            return false;
        }
        std::string next(link.data(), static_cast<size_t>(length));
        path = (next.empty() || next[0] == '/') ? next : FolderOf(path) + "/" + next;
    }
    AError = ELOOP;
    return false;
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

}  // namespace

TFileRead ReadWholeFile(const std::string& APath) {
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
    result.Outcome = TReadOutcome::Read;
    if (info.st_size > 0) result.Bytes.reserve(static_cast<size_t>(info.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(fd.Get(), block, sizeof block);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // Keep what came before the failure, as at the end of the file.
            result.Outcome = TReadOutcome::Failed;
            result.Reason = SystemReason(errno);
            break;
        }
        result.Bytes.append(block, static_cast<size_t>(got));
    }
    return result;
}

std::string ReplaceFileAtomically(const std::string& APath, const std::string& ABytes) {
    std::string target;
    int error = 0;
    if (!ResolveLinks(APath, target, error)) return SystemReason(error);

    // The new file gets the old one's permissions, or the usual ones for a new file.
    mode_t mode;
    struct stat old {};
    const bool existed = stat(target.c_str(), &old) == 0;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = FolderOf(target) + "/." + base + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    TFd fd(mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0) return SystemReason(errno);
    temporary = name.data();

    auto fail = [&](int ACode) {
        unlink(temporary.c_str());
        return SystemReason(ACode);
    };
    if (fchmod(fd.Get(), mode) != 0) return fail(errno);
    if (existed && (old.st_uid != geteuid() || old.st_gid != getegid())) {
        // Keep the owner when we may (root saving another user's file); else keep ours.
        (void)fchown(fd.Get(), old.st_uid, old.st_gid);
    }
    if (!WriteAll(fd.Get(), ABytes.data(), ABytes.size())) return fail(errno);
    if (fsync(fd.Get()) != 0) return fail(errno);
    if (close(fd.Release()) != 0) return fail(errno);
    if (rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
    // Make the rename itself durable.
    TFd folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) (void)fsync(folder.Get());
    return "";
}
