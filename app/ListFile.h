// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The host list file: one entry per line, CR LF after every line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FileOps.h"

inline constexpr const char* kListFileName = "PClist.txt";

// No host list comes near this size; a larger file is refused unread, so that
// a file that is not a host list cannot take the memory of the window.
inline constexpr std::uint64_t kListFileMaxBytes = std::uint64_t{256} << 20;

// The window's memory grows with the number of entries, not with bytes (about
// 280 bytes per entry in the list widget): a file of empty lines would take
// hundreds of bytes of memory per byte read. Twice the hosts of a /16 network;
// a file with more entries is refused.
inline constexpr std::uint64_t kListFileMaxEntries = 131072;

// Lines of a list file: a line ends at LF, a CR right before it is dropped,
// any other byte (a lone CR, NUL, 26) stays. A last line without line end is
// still a line; lines of any length are read whole.
std::vector<std::string> ParseListFile(const std::string& ABytes);

// The file's bytes for a list: every entry followed by CR LF.
std::string SerializeList(const std::vector<std::string>& AEntries);

// The entries of a list file read as far as ARead holds, into AEntries, and
// why the list is not whole: "" when it is; else the reason in the words the
// window's load and quorvane-ping give (too large, too many entries, the
// system's reason for a read that failed midway, whose entries until then
// stay in AEntries; "no such file" for no file).
std::string ListEntriesOf(const TFileRead& ARead, std::vector<std::string>& AEntries);

struct TListLoad {
    std::vector<std::string> Entries;
    std::string Warning;  // empty unless the file exists but could not be read whole
    // With a warning: why Save must leave the file alone, in the words Save
    // shows. The file may hold entries the list does not, and a save would
    // lose them.
    std::string SaveRefusal;
};

// Reads the list file as far as the size it had when it was opened. No file
// (or a folder of that name) gives no entries and no warning; a file larger
// than kListFileMaxBytes, or with more than kListFileMaxEntries entries, gives
// no entries and a warning. A symbolic link that another user planted in a
// shared folder such as /tmp is not followed: no entries and a warning.
TListLoad LoadListFile(const std::string& APath = kListFileName);

// Writes the list file so that a failure leaves the old one whole. A list file
// the user may not write, or a symbolic link that another user planted in a
// shared folder, is left alone. Returns "" on success, else a message naming
// the file with its folder and the system's reason.
std::string SaveListFile(const std::vector<std::string>& AEntries, const std::string& APath = kListFileName);

// "" while a list of ACount entries may take one more; else why Add refuses:
// a list file with more would not load again.
std::string AddRefusal(size_t ACount);
