// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Following the symbolic links at the end of a path by a rule of our own: the
// one Linux applies where fs.protected_symlinks is 1, applied whatever that
// setting is, so that a link another user planted in /tmp is never followed.
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "UniqueFd.h"

// Whether AFollower may follow the link ALink that stands in the folder
// AFolder: not when the folder is sticky and writable by all (like /tmp) and
// the link belongs neither to the follower nor to the folder's owner.
bool MayFollowLink(const struct stat& AFolder, const struct stat& ALink, uid_t AFollower);

// Where a path leads once its final symbolic links are followed: a name in a
// folder that is no link.
struct TFinalEntry {
    TFd Folder;  // O_PATH descriptor of the folder that holds Name
    std::string Name;
    bool Exists = false;       // Name is there (Entry describes it)
    bool ThroughLink = false;  // at least one link was followed to get here
    bool RefusedLink = false;  // failed with EACCES because MayFollowLink said no
    struct stat Entry {};
};

// Follows APath's final symbolic links one at a time, each only where
// MayFollowLink allows it for the effective user; the folders on the way are
// resolved by the kernel as for any open. Returns 0, or the error an open of
// APath would give (EACCES for a refused link, ELOOP after 40 links).
int ResolveFinalLinks(const std::string& APath, TFinalEntry& AEntry);

// The folder part of a path ("." when there is none) and its last name.
std::string FolderOf(const std::string& APath);
std::string NameOf(const std::string& APath);
