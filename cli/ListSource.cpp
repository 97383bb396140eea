// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "ListSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileOps.h"
#include "ListFile.h"

namespace {

// Standard input read up to one byte past the limit, so that a larger input is
// known as such without holding more.
TFileRead ReadStandardInput() {
    TFileRead read;
    read.Outcome = TReadOutcome::Read;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            read.Outcome = TReadOutcome::Failed;
            read.Reason = std::strerror(errno);
            break;
        }
        read.Bytes.append(buffer, static_cast<size_t>(n));
        if (read.Bytes.size() > kListFileMaxBytes) {
            read.Outcome = TReadOutcome::TooLarge;
            read.Bytes.clear();
            break;
        }
    }
    return read;
}

}  // namespace

THostsRead ReadHosts(const std::string& AListPath, bool AListGiven, const std::vector<std::string>& AHosts) {
    THostsRead hosts;
    const bool readList = AListGiven || AHosts.empty();
    if (readList) {
        const std::string path = AListGiven ? AListPath : kListFileName;
        const std::string shown = path == "-" ? "standard input" : "\"" + path + "\"";
        const TFileRead read =
            path == "-" ? ReadStandardInput() : ReadWholeFile(path, kListFileMaxBytes, kListFileMaxEntries);
        std::vector<std::string> entries;
        std::string why = ListEntriesOf(read, entries);
        if (why.empty() && read.Bytes.find('\0') != std::string::npos)
            why = "the file is not a host list (it holds NUL bytes)";
        if (!why.empty()) {
            hosts.Error = "quorvane-ping: could not read the host list " + shown + ": " + why;
            return hosts;
        }
        for (const std::string& entry : entries) hosts.Hosts.push_back(HostOfEntry(entry));
    }
    for (const std::string& host : AHosts) hosts.Hosts.push_back(HostOfArgument(host));
    return hosts;
}
