// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RoutedLan.h"

#include <climits>
#include <cstring>
#include <net/if.h>
#include <unistd.h>

namespace {

std::string NamespaceOf(const char* AProcess) {
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/") + AProcess + "/ns/net";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::string LanHostAddress(int AHost, TLanFamily AFamily) {
    return (AFamily == TLanFamily::Ipv6 ? "fd50:2::" : "10.50.2.") + std::to_string(AHost);
}

std::vector<std::string> LanHostEntries(TLanFamily AFamily) {
    std::vector<std::string> entries;
    for (int k = 1; k <= kLanHosts; ++k)
        entries.push_back("Host " + std::to_string(k) + " : " + LanHostAddress(k, AFamily));
    return entries;
}

std::vector<bool> LanHostsAnswering() {
    std::vector<bool> answering;
    for (int k = 1; k <= kLanHosts; ++k) answering.push_back(k % 10 == 1);
    return answering;
}

std::string LanHostList(TLanFamily AFamily) {
    std::string list;
    for (int k = 1; k <= kLanHosts; ++k) list += LanHostAddress(k, AFamily) + "\n";
    return list;
}

std::string SilentAddress(int AIndex) {
    const unsigned address = (10u << 24) + (64u << 16) + 1u + static_cast<unsigned>(AIndex);
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string WhyNotRoutedLan() {
    // The first process's namespace may be out of sight (not readable from a
    // sandbox): then the interfaces alone tell, since the machine's own
    // namespace has more than lo and a lan0 link.
    const std::string own = NamespaceOf("self");
    if (own.empty()) return "cannot tell which network namespace this is";
    if (own == NamespaceOf("1"))
        return "this is the machine's own network namespace: run it through bench/routed-lan.sh";
    struct if_nameindex* interfaces = if_nameindex();
    if (interfaces == nullptr) return "cannot list the network interfaces";
    std::string other;
    bool lan = false;
    for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i) {
        if (std::strcmp(i->if_name, "lan0") == 0)
            lan = true;
        else if (std::strcmp(i->if_name, "lo") != 0)
            other = i->if_name;
    }
    if_freenameindex(interfaces);
    if (!other.empty()) return "interface " + other + " is present: run it through bench/routed-lan.sh";
    if (!lan) return "no link lan0 to the benchmark's router: run it through bench/routed-lan.sh";
    return {};
}
