// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "UserSpaceResponder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "IcmpPacket.h"

namespace {

timespec Later(timespec AStart, int AMicroseconds) {
    AStart.tv_nsec += static_cast<long>(AMicroseconds) * 1000;
    AStart.tv_sec += AStart.tv_nsec / 1000000000;
    AStart.tv_nsec %= 1000000000;
    return AStart;
}

}  // namespace

TUserSpaceResponder::TUserSpaceResponder(int ADelayUs) : FDelayUs(ADelayUs) {
    FSocket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (FSocket < 0 || pipe2(FStopPipe, O_CLOEXEC) != 0) return;
    // Echo requests only: never our own replies looping back.
    icmp_filter filter{};
    filter.data = ~(1u << ICMP_ECHO);
    if (setsockopt(FSocket, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) return;
    FThread = std::thread([this] { Run(); });
}

TUserSpaceResponder::~TUserSpaceResponder() {
    if (FThread.joinable()) {
        (void)write(FStopPipe[1], "x", 1);
        FThread.join();
    }
    for (int fd : {FSocket, FStopPipe[0], FStopPipe[1]})
        if (fd >= 0) close(fd);
}

void TUserSpaceResponder::Run() {
    // The delay is a few microseconds; the default slack of 50 us would swamp it.
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    uint8_t datagram[1024];
    for (;;) {
        pollfd entries[2] = {{FSocket, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) continue;
        if (entries[1].revents != 0) return;
        const ssize_t got = recv(FSocket, datagram, sizeof datagram, 0);
        timespec received{};
        clock_gettime(CLOCK_MONOTONIC, &received);
        if (got < 20) continue;
        const size_t header = 4u * (datagram[0] & 0x0F);
        // Loopback only: the answer goes back to where the request came from.
        if (static_cast<size_t>(got) < header + 8 || datagram[12] != 127) continue;
        uint8_t* icmp = datagram + header;
        const size_t length = static_cast<size_t>(got) - header;
        icmp[0] = ICMP_ECHOREPLY;
        icmp[2] = icmp[3] = 0;
        const uint16_t sum = InternetChecksum(std::span<const uint8_t>(icmp, length));
        icmp[2] = static_cast<uint8_t>(sum);
        icmp[3] = static_cast<uint8_t>(sum >> 8);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        std::memcpy(&to.sin_addr, datagram + 12, 4);
        const timespec due = Later(received, FDelayUs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        if (sendto(FSocket, icmp, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
            static_cast<ssize_t>(length))
            ++FAnswered;
    }
}
