// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "FloorExchange.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRequestLength = 52;

uint16_t Checksum(const uint8_t* ABytes, int ALength) {
    uint32_t sum = 0;
    for (int i = 0; i + 1 < ALength; i += 2) sum += static_cast<uint32_t>(ABytes[i] << 8 | ABytes[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool IsOurReply(const uint8_t* ADatagram, ssize_t ALength, uint16_t AIdentifier, uint16_t ASequence) {
    if (ALength < 20) return false;
    const ssize_t header = (ADatagram[0] & 0x0F) * 4;
    if (ALength < header + 8) return false;
    const uint8_t* icmp = ADatagram + header;
    return icmp[0] == ICMP_ECHOREPLY && (icmp[4] << 8 | icmp[5]) == AIdentifier &&
           (icmp[6] << 8 | icmp[7]) == ASequence;
}

// Sends ARequest on AHandle to ATo and polls for our reply, which AIsOurs
// tells; closes AHandle.
template <typename TAddress, typename TIsOurs>
bool SendAndAwait(int AHandle, const uint8_t* ARequest, const TAddress& ATo, int ALimitMs, TIsOurs AIsOurs) {
    bool answered = false;
    if (sendto(AHandle, ARequest, kRequestLength, 0, reinterpret_cast<const sockaddr*>(&ATo), sizeof ATo) ==
        kRequestLength) {
        const int64_t deadline = NowMs() + ALimitMs;
        uint8_t reply[1024];
        pollfd entry{AHandle, POLLIN, 0};
        for (;;) {
            const int64_t left = deadline - NowMs();
            if (left < 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) break;
            const ssize_t got = recv(AHandle, reply, sizeof reply, 0);
            if (got < 0) break;
            if (AIsOurs(reply, got)) {
                answered = true;
                break;
            }
        }
    }
    close(AHandle);
    return answered;
}

}  // namespace

bool FloorExchange(uint32_t AAddress, uint16_t AIdentifier, uint16_t ASequence, const TFloorOptions& AOptions) {
    uint8_t request[kRequestLength] = {ICMP_ECHO, 0, 0, 0};
    request[4] = static_cast<uint8_t>(AIdentifier >> 8);
    request[5] = static_cast<uint8_t>(AIdentifier);
    request[6] = static_cast<uint8_t>(ASequence >> 8);
    request[7] = static_cast<uint8_t>(ASequence);
    std::memset(request + 8, 'E', kRequestLength - 8);
    const uint16_t sum = Checksum(request, kRequestLength);
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);

    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return false;
    icmp_filter filter{};
    filter.data =
        ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
    (void)setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(AAddress);
    return SendAndAwait(fd, request, to, AOptions.LimitMs, [&](const uint8_t* AReply, ssize_t ALength) {
        return IsOurReply(AReply, ALength, AIdentifier, ASequence);
    });
}

bool FloorExchange6(const uint8_t AAddress[16], uint16_t AIdentifier, uint16_t ASequence,
                    const TFloorOptions& AOptions) {
    uint8_t request[kRequestLength] = {ICMP6_ECHO_REQUEST, 0, 0, 0};
    request[4] = static_cast<uint8_t>(AIdentifier >> 8);
    request[5] = static_cast<uint8_t>(AIdentifier);
    request[6] = static_cast<uint8_t>(ASequence >> 8);
    request[7] = static_cast<uint8_t>(ASequence);
    std::memset(request + 8, 'E', kRequestLength - 8);

    const int fd = socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6);
    if (fd < 0) return false;
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
    ICMP6_FILTER_SETPASS(ICMP6_DST_UNREACH, &filter);
    ICMP6_FILTER_SETPASS(ICMP6_TIME_EXCEEDED, &filter);
    ICMP6_FILTER_SETPASS(ICMP6_PARAM_PROB, &filter);
    (void)setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, AAddress, sizeof to.sin6_addr);
    return SendAndAwait(fd, request, to, AOptions.LimitMs, [&](const uint8_t* AReply, ssize_t ALength) {
        return ALength >= 8 && AReply[0] == ICMP6_ECHO_REPLY && (AReply[4] << 8 | AReply[5]) == AIdentifier &&
               (AReply[6] << 8 | AReply[7]) == ASequence;
    });
}

const char* RawSocketsUnavailable() {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return errno == EPERM ? "raw ICMP sockets need root or CAP_NET_RAW" : std::strerror(errno);
    close(fd);
    return "";
}
