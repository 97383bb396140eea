// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The host list quorvane-ping works on: a list file (or standard input) read
// whole or not at all, then the hosts of the command line.
#include <string>
#include <vector>

#include "PingFormats.h"

struct THostsRead {
    std::vector<TListHost> Hosts;
    std::string Error;  // one line naming the file and the reason; empty on success
};

// AListPath "-" reads standard input; a list is refused when it is missing,
// unreadable, over the list file's limits or binary (it holds a NUL byte).
// With no path given, PClist.txt is read only when there are no hosts.
THostsRead ReadHosts(const std::string& AListPath, bool AListGiven, const std::vector<std::string>& AHosts);
