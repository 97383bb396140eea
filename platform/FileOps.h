#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <string>

enum class TReadOutcome { Read, Missing, Failed };

struct TFileRead {
    TReadOutcome Outcome = TReadOutcome::Missing;
    std::string Bytes;   // what was read; on a failure midway, what came before it
    std::string Reason;  // the system's description when Outcome is Failed
};

// Reads a regular file whole. A missing name, or a directory of that name, is
// Missing. Anything that cannot be opened or is not a regular file (a FIFO, a
// device, a symbolic-link loop) is Failed; opening never blocks.
TFileRead ReadWholeFile(const std::string& APath);

// Replaces APath with ABytes so that the old content stays whole until the new
// one is on disk: a temporary file in the same folder is written, synced and
// renamed over it. A symbolic link keeps standing and its target is replaced;
// the new file keeps the old one's permissions. Returns "" on success, else the
// system's description of what failed (the temporary file is then removed).
std::string ReplaceFileAtomically(const std::string& APath, const std::string& ABytes);
