// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "FinalLink.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one lookup before it gives ELOOP.
constexpr int kMaxLinks = 40;

}  // namespace

std::string FolderOf(const std::string& APath) {
    const size_t slash = APath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : APath.substr(0, slash);
}

std::string NameOf(const std::string& APath) {
    const size_t slash = APath.rfind('/');
    return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

bool MayFollowLink(const struct stat& AFolder, const struct stat& ALink, uid_t AFollower) {
    const bool shared = (AFolder.st_mode & S_ISVTX) != 0 && (AFolder.st_mode & S_IWOTH) != 0;
    return !shared || ALink.st_uid == AFollower || ALink.st_uid == AFolder.st_uid;
}

int ResolveFinalLinks(const std::string& APath, TFinalEntry& AEntry) {
    if (APath.empty()) return ENOENT;
    AEntry.Folder.Reset(open(FolderOf(APath).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (AEntry.Folder.Get() < 0) return errno;
    AEntry.Name = NameOf(APath);
    for (int links = 0;; ++links) {
        // "dir/" names the folder itself.
        if (AEntry.Name.empty()) AEntry.Name.assign(1, '.');
        if (fstatat(AEntry.Folder.Get(), AEntry.Name.c_str(), &AEntry.Entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errno;
            AEntry.Exists = false;
            return 0;
        }
        if (!S_ISLNK(AEntry.Entry.st_mode)) {
            AEntry.Exists = true;
            return 0;
        }
        if (links == kMaxLinks) return ELOOP;
        struct stat folder {};
        if (fstat(AEntry.Folder.Get(), &folder) != 0) return errno;
        if (!MayFollowLink(folder, AEntry.Entry, geteuid())) {
            AEntry.RefusedLink = true;
            return EACCES;
        }
        char target[PATH_MAX];
        const ssize_t length = readlinkat(AEntry.Folder.Get(), AEntry.Name.c_str(), target, sizeof target);
        if (length < 0) return errno;
        if (static_cast<size_t>(length) >= sizeof target) return ENAMETOOLONG;
        if (length == 0) return ENOENT;
        const std::string next(target, static_cast<size_t>(length));
        // A relative target is relative to the link's folder; an absolute one ignores it.
        TFd nextFolder(openat(AEntry.Folder.Get(), FolderOf(next).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (nextFolder.Get() < 0) return errno;
        AEntry.Folder.Swap(nextFolder);
        AEntry.Name = NameOf(next);
        AEntry.ThroughLink = true;
    }
}
