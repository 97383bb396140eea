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

namespace {

// The words the load, Save and Add share for a list over the limit.
std::string TooManyEntries() { return "too many entries (more than " + std::to_string(kListFileMaxEntries) + ")"; }

// The name as a message shows it: a relative name with the working folder in
// front, so that the user knows which file it is.
std::string WithFolder(const std::string& APath) {
    if (APath.empty() || APath[0] == '/') return APath;
    const std::string folder = WorkingFolder();
    if (folder.empty()) return APath;
    return folder == "/" ? folder + APath : folder + "/" + APath;
}

std::string SaveFailure(const std::string& APath, const std::string& AReason) {
    return "Could not save the host list \"" + WithFolder(APath) + "\": " + AReason;
}

// Gives the load its warning and Save its refusal: the file is there, and the
// list may lack some of what it holds.
void NotReadWhole(TListLoad& ALoad, const std::string& APath, const std::string& AReason) {
    ALoad.Warning = "Could not read the host list \"" + APath + "\": " + AReason;
    ALoad.SaveRefusal = SaveFailure(
        APath, "a save would lose the entries the window did not load from it. It was not read whole: " + AReason);
}

}  // namespace

std::string ListEntriesOf(const TFileRead& ARead, std::vector<std::string>& AEntries) {
    switch (ARead.Outcome) {
    case TReadOutcome::Missing: return "no such file";
    case TReadOutcome::TooLarge:
        return "the file is too large (more than " + std::to_string(kListFileMaxBytes >> 20) + " MB)";
    case TReadOutcome::TooManyLines: return "the file has " + TooManyEntries();
    case TReadOutcome::Read:
    case TReadOutcome::Failed: break;
    }
    AEntries = ParseListFile(ARead.Bytes);
    if (AEntries.size() > kListFileMaxEntries) {  // as many line ends as allowed, and a last line without one
        AEntries = {};
        return "the file has " + TooManyEntries();
    }
    return ARead.Outcome == TReadOutcome::Failed ? ARead.Reason : std::string();
}

TListLoad LoadListFile(const std::string& APath) {
    TListLoad load;
    // Every line end closes an entry, so a list within the limit has no more
    // line ends than that; counting them while reading stops a file of
    // millions of short lines after the first few hundred kilobytes.
    const TFileRead read = ReadWholeFile(APath, kListFileMaxBytes, kListFileMaxEntries);
    if (read.Outcome == TReadOutcome::Missing) return load;
    const std::string why = ListEntriesOf(read, load.Entries);
    if (!why.empty()) NotReadWhole(load, APath, why);
    return load;
}

std::string SaveListFile(const std::vector<std::string>& AEntries, const std::string& APath) {
    std::string reason = ReplaceFileAtomically(APath, SerializeList(AEntries));
    if (reason.empty()) return reason;
    return SaveFailure(APath, reason);
}

std::string AddRefusal(size_t ACount) {
    if (ACount < kListFileMaxEntries) return {};
    return "Could not add a host: the host list would have " + TooManyEntries() +
           ", and a list file with that many does not load again";
}
