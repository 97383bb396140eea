// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RouteLookup.h"

#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool RouteSourceFor(const uint8_t ADestination[4], uint8_t ASource[4]) {
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // any port: connecting a UDP socket sends nothing
    std::memcpy(&to.sin_addr, ADestination, 4);
    sockaddr_in self{};
    socklen_t length = sizeof self;
    const bool found = connect(handle, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                       getsockname(handle, reinterpret_cast<sockaddr*>(&self), &length) == 0;
    (void)close(handle);
    if (found) std::memcpy(ASource, &self.sin_addr, 4);
    return found;
}
