// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "NetworkGuard.h"

#include <cstdio>
#include <cstring>
#include <net/if.h>

#include "FloorExchange.h"

std::string WhyNotPrivateNetwork() {
    struct if_nameindex* interfaces = if_nameindex();
    if (interfaces == nullptr) return "cannot list the network interfaces";
    std::string other;
    for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i)
        if (std::strcmp(i->if_name, "lo") != 0) other = i->if_name;
    if_freenameindex(interfaces);
    if (!other.empty())
        return "interface " + other + " is present: run it in a private network namespace (scripts/netns-run.sh)";
    return {};
}

bool SkipWithoutPrivateRawNetwork(const char* ABenchmark) {
    std::string why = WhyNotPrivateNetwork();
    if (why.empty()) why = RawSocketsUnavailable();
    if (why.empty()) return false;
    std::printf("%s: SKIPPED: %s\n", ABenchmark, why.c_str());
    return true;
}
