// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Whole-file reads, crash-safe whole-file replacement, and the working folder
// that relative names are taken in.
#include <cstdint>
#include <string>

enum class TReadOutcome { Read, Missing, Failed, TooLarge, TooManyLines };

struct TFileRead {
    TReadOutcome Outcome = TReadOutcome::Missing;
    std::string Bytes;   // what was read; on a failure midway, what came before it
    std::string Reason;  // the system's description when Outcome is Failed
};

// Reads a regular file whole, as far as the size it had when it was opened: a
// file that another process keeps writing ends there, and a file that reports
// size 0 (most of /proc) reads as empty. A file larger than AMaxBytes is
// TooLarge and nothing of it is read; one with more than AMaxLineEnds LF bytes
// is TooManyLines, found out while reading and nothing of it kept. A missing
// name, or a directory of that name, is Missing. Anything that cannot be
// opened or is not a regular file (a FIFO, a device, a symbolic-link loop) is
// Failed; opening never blocks. Final symbolic links are followed only where
// MayFollowLink (FinalLink.h) allows it, whatever fs.protected_symlinks says,
// and the file is opened in the folder that walk ended in, by a name that may
// not be a link by then.
TFileRead ReadWholeFile(const std::string& APath, std::uint64_t AMaxBytes, std::uint64_t AMaxLineEnds);

// Replaces APath with ABytes so that the old content stays whole until the new
// one is on disk: the bytes go to an unnamed file in the same folder, which is
// synced, named and renamed over the old file only at the end (where the file
// system has no unnamed files, or without /proc the file cannot be named, a
// named temporary file is written instead). Every step works relative to the
// folder's descriptor, so the folder's path may be longer than PATH_MAX.
// Final symbolic links are followed only where MayFollowLink (FinalLink.h)
// allows it, so a link another user planted in a shared folder makes the save
// fail whatever fs.protected_symlinks says; a link that is followed keeps
// standing and its target is replaced, and a missing target is created in the
// folder the walk ended in, never through a link that appeared since. A file
// the caller may not write is left alone, as a plain write would leave it. The
// new file keeps the old one's permissions; a new one gets 0666 less the
// umask. Returns "" on success, else the system's description of what failed;
// every file is then as it was.
std::string ReplaceFileAtomically(const std::string& APath, const std::string& ABytes);

// The working folder's absolute path, however long; "" when the system cannot
// give it (the folder was removed).
std::string WorkingFolder();
