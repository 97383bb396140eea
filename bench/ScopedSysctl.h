// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A network setting of the benchmark's own namespace (a file under
// /proc/sys/net), set for the lifetime of the object and restored afterwards.
#include <string>

class TScopedSysctl {
public:
    // APath: e.g. "/proc/sys/net/ipv4/icmp_echo_ignore_all".
    TScopedSysctl(std::string APath, const std::string& AValue);
    ~TScopedSysctl();
    TScopedSysctl(const TScopedSysctl&) = delete;
    TScopedSysctl& operator=(const TScopedSysctl&) = delete;

    // True when the setting holds the value asked for.
    bool Holds() const { return FHolds; }

private:
    std::string FPath;
    std::string FPrevious;
    bool FHolds = false;
};
