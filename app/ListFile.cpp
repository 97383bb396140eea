// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ListFile.h"

#include "FileOps.h"

std::vector<std::string> ParseListFile(const std::string& ABytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < ABytes.size()) {
        const size_t lf = ABytes.find('\n', start);
        if (lf == std::string::npos) {
            lines.emplace_back(ABytes, start);
            break;
        }
        size_t end = lf;
        if (end > start && ABytes[end - 1] == '\r') --end;
        lines.emplace_back(ABytes, start, end - start);
        start = lf + 1;
    }
    return lines;
}

std::string SerializeList(const std::vector<std::string>& AEntries) {
    size_t total = 0;
    for (const auto& entry : AEntries) total += entry.size() + 2;
    std::string bytes;
    bytes.reserve(total);
    for (const auto& entry : AEntries) bytes.append(entry).append("\r\n");
    return bytes;
}

TListLoad LoadListFile(const std::string& APath) {
    TListLoad load;
    // Every line end closes an entry, so a list within the limit has no more
    // line ends than that; counting them while reading stops a file of
    // millions of short lines after the first few hundred kilobytes.
    TFileRead read = ReadWholeFile(APath, kListFileMaxBytes, kListFileMaxEntries);
    if (read.Outcome == TReadOutcome::Missing) return load;
    if (read.Outcome == TReadOutcome::TooLarge) {
        load.Warning = "Could not read the host list \"" + APath + "\": the file is too large (more than " +
                       std::to_string(kListFileMaxBytes >> 20) + " MB)";
        return load;
    }
    const std::string tooMany = "Could not read the host list \"" + APath +
                                "\": the file has too many entries (more than " + std::to_string(kListFileMaxEntries) +
                                ")";
    if (read.Outcome == TReadOutcome::TooManyLines) {
        load.Warning = tooMany;
        return load;
    }
    load.Entries = ParseListFile(read.Bytes);
    if (load.Entries.size() > kListFileMaxEntries) {  // as many line ends as allowed, and a last line without one
        load.Entries = {};
        load.Warning = tooMany;
        return load;
    }
    if (read.Outcome == TReadOutcome::Failed)
        load.Warning = "Could not read the host list \"" + APath + "\": " + read.Reason;
    return load;
}

std::string SaveListFile(const std::vector<std::string>& AEntries, const std::string& APath) {
    std::string reason = ReplaceFileAtomically(APath, SerializeList(AEntries));
    if (reason.empty()) return reason;
    return "Could not save the host list \"" + APath + "\": " + reason;
}
