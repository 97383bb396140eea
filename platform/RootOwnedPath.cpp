// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RootOwnedPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UniqueFd.h"

namespace {

constexpr int kMaxLinks = 40;

// Whoever may write a folder can put another file in place of any name in
// it; whoever owns a file or folder can make it writable.
std::string WhyNotSafe(const struct stat& AInfo, const std::string& AShown) {
    if (AInfo.st_uid != 0) return "\"" + AShown + "\" belongs to user " + std::to_string(AInfo.st_uid) + ", not root";
    if (!S_ISLNK(AInfo.st_mode) && (AInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "\"" + AShown + "\" may be written by users other than root";
    return {};
}

std::deque<std::string> Names(const std::string& APath) {
    std::deque<std::string> names;
    size_t start = 0;
    while (start <= APath.size()) {
        const size_t slash = std::min(APath.find('/', start), APath.size());
        if (slash > start) names.emplace_back(APath, start, slash - start);
        start = slash + 1;
    }
    return names;
}

std::string Joined(const std::string& AFolder, const std::string& AName) {
    return AFolder == "/" ? "/" + AName : AFolder + "/" + AName;
}

}  // namespace

std::string WhyNotRootOwned(const std::string& APath) {
    if (APath.empty() || APath[0] != '/') return "\"" + APath + "\" is not an absolute path";
    // Walk the path one name at a time from the root, holding each folder
    // open, and follow every symbolic link by hand, so that each folder a
    // name is looked up in is checked, wherever the links lead.
    TFd folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string shown = "/";
    std::deque<std::string> names = Names(APath);
    struct stat info {};
    if (folder.Get() < 0 || fstat(folder.Get(), &info) != 0) return "\"/\": " + std::string(std::strerror(errno));
    if (std::string why = WhyNotSafe(info, shown); !why.empty()) return why;
    if (names.empty()) return "\"/\" is not a program";
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const std::string here = Joined(shown, name);
        if (fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return "\"" + here + "\": " + std::strerror(errno);
        if (std::string why = WhyNotSafe(info, here); !why.empty()) return why;
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks) return "\"" + here + "\": " + std::strerror(ELOOP);
            char target[PATH_MAX];
            const ssize_t length = readlinkat(folder.Get(), name.c_str(), target, sizeof target);
            if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return "\"" + here + "\": unreadable link";
            const std::string next(target, static_cast<size_t>(length));
            std::deque<std::string> rest = Names(next);
            rest.insert(rest.end(), names.begin(), names.end());
            names.swap(rest);
            if (next[0] == '/') {
                folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                // Not shown = "/": GCC 12's -Wrestrict takes the inlined copy of
                // a string literal into a string for an overlapping one (a false
                // alarm, in Debian's hardened -O2 build).
                shown.assign(1, '/');
                if (folder.Get() < 0) return "\"/\": " + std::string(std::strerror(errno));
            }
            continue;
        }
        if (names.empty()) {
            if (!S_ISREG(info.st_mode)) return "\"" + here + "\" is not a regular file";
            return {};
        }
        if (!S_ISDIR(info.st_mode)) return "\"" + here + "\": " + std::strerror(ENOTDIR);
        TFd next(openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) return "\"" + here + "\": " + std::strerror(errno);
        folder.Swap(next);
        shown = here;
    }
    return "\"" + APath + "\" is not a program";
}
