// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PrivateNetwork.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool BringLoopbackUp(std::string& AFailure) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        AFailure = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok) AFailure = std::string("bringing lo up: ") + std::strerror(errno);
    close(fd);
    return ok;
}

}  // namespace

TPrivateNetwork::TPrivateNetwork() {
    FHome = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (FHome < 0) {
        FFailure = std::string("cannot open own network namespace: ") + std::strerror(errno);
        return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        FFailure = std::string("a private network namespace needs root (unshare: ") + std::strerror(errno) + ")";
        close(FHome);
        FHome = -1;
        return;
    }
    BringLoopbackUp(FFailure);
}

TPrivateNetwork::~TPrivateNetwork() {
    if (FHome < 0) return;
    (void)setns(FHome, CLONE_NEWNET);
    close(FHome);
}

bool TPrivateNetwork::SetSysctl(const std::string& AName, const std::string& AValue) {
    std::ofstream out("/proc/sys/net/" + AName);
    out << AValue << '\n';
    out.flush();
    return static_cast<bool>(out);
}

bool TPrivateNetwork::Run(const std::string& ACommand) {
    const std::string quiet = ACommand + " >/dev/null 2>&1";
    return std::system(quiet.c_str()) == 0;
}

std::string RawSocketUnavailable() {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return std::string("raw ICMP sockets need root or CAP_NET_RAW (socket: ") + std::strerror(errno) + ")";
    close(fd);
    return {};
}
