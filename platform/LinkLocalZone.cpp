// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "LinkLocalZone.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <set>

uint32_t SoleLinkLocalInterface(std::string& AReason) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        AReason = std::string("the interfaces cannot be listed: ") + std::strerror(errno);
        return 0;
    }
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::set<uint32_t> candidates;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET6) continue;
        // Up and with a carrier: an unplugged cable or a Wi-Fi card that is
        // not connected carries nothing.
        if ((it->ifa_flags & IFF_UP) == 0 || (it->ifa_flags & IFF_RUNNING) == 0 || (it->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
        if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
        const uint32_t index = in6->sin6_scope_id != 0 ? in6->sin6_scope_id : if_nametoindex(it->ifa_name);
        if (index != 0) candidates.insert(index);
    }
    if (candidates.size() == 1) return *candidates.begin();
    AReason = candidates.empty()
                  ? "no interface is up with an IPv6 link-local address"
                  : std::to_string(candidates.size()) + " interfaces are up with an IPv6 link-local address";
    return 0;
}
