// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any bytes as a list file, and any entries as a host list to save.
// - Reading then writing gives the bytes back with every line end as CR LF
//   and a line end after the last line: nothing else changes, nothing is lost.
// - Writing then reading gives back every list whose entries hold no LF,
//   whatever else they hold (a CR at the end of an entry included, since the
//   reader drops only the one CR right before the LF). An entry with LF in it
//   comes back as one line more per LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ListFile.h"

namespace {

// The bytes with a CR before every LF that lacks one, and a CR LF after a
// last line that has no line end.
std::string WithCrLfLineEnds(const std::string& ABytes) {
    std::string result;
    for (size_t i = 0; i < ABytes.size(); ++i) {
        if (ABytes[i] == '\n' && (i == 0 || ABytes[i - 1] != '\r')) result += '\r';
        result += ABytes[i];
    }
    if (!ABytes.empty() && ABytes.back() != '\n') result += "\r\n";
    return result;
}

// Entries cut from the input at byte 0x1F, so that every other byte,
// LF and CR included, can stand inside an entry.
std::vector<std::string> EntriesOf(const std::string& ABytes) {
    std::vector<std::string> entries;
    if (ABytes.empty()) return entries;
    size_t start = 0;
    for (;;) {
        const size_t cut = ABytes.find('\x1F', start);
        entries.emplace_back(ABytes, start, cut == std::string::npos ? std::string::npos : cut - start);
        if (cut == std::string::npos) return entries;
        start = cut + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string bytes(reinterpret_cast<const char*>(AData), ASize);

    const std::vector<std::string> lines = ParseListFile(bytes);
    for (const std::string& line : lines) FUZZ_CHECK(line.find('\n') == std::string::npos);
    FUZZ_CHECK(SerializeList(lines) == WithCrLfLineEnds(bytes));

    const std::vector<std::string> entries = EntriesOf(bytes);
    const std::vector<std::string> back = ParseListFile(SerializeList(entries));
    size_t lineFeeds = 0;
    for (const std::string& entry : entries)
        for (char c : entry) lineFeeds += c == '\n';
    FUZZ_CHECK(back.size() == entries.size() + lineFeeds);
    if (lineFeeds == 0) FUZZ_CHECK(back == entries);
    return 0;
}
