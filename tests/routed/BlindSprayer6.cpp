// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// The blind sprayer over IPv6. It takes, from the client's link <interface>,
// the identifier and sequence of each echo request <client> sends to the
// silent <silent> (what a blind attacker would have to guess right), and for
// <ms> milliseconds from then sprays at <client>:
//   - an echo reply from <silent> with that identifier and sequence, whose
//     message is the request's but for the 8 random bytes after the tick,
//     which it guesses afresh each round;
//   - a destination unreachable and a time exceeded from <router>, each
//     quoting the whole request to <silent> with that identifier, sequence
//     and guessed bytes, and a guessed checksum.
// None of it may count as an answer. Once a request's spray ends it appends
// "<identifier> <sequence> <datagrams sent>" to the file <report>.
//
// Writes "S\n" to stdout once it watches. Sprays for at most 16 requests and
// ends after 300 s.
#include "BlindSprayer6.h"

#include <arpa/inet.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "IcmpPacket.h"

namespace {

using TBytes = std::vector<uint8_t>;
using TAddress6 = std::array<uint8_t, 16>;

constexpr int kMostRequests = 16;
constexpr int64_t kLifetimeMs = 300000;
constexpr size_t kIpv6Header = 40;
constexpr uint8_t kNextHeaderIcmpv6 = 58;
constexpr uint8_t kIcmpv6EchoRequest = 128;
constexpr uint8_t kIcmpv6EchoReply = 129;
constexpr uint8_t kIcmpv6Unreachable = 1;
constexpr uint8_t kIcmpv6TimeExceeded = 3;
constexpr uint8_t kAddressUnreachable = 3;

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TBytes Ipv6Header(const TAddress6& ASource, const TAddress6& ADestination, size_t APayload, uint8_t AHopLimit) {
    TBytes header(kIpv6Header, 0);
    header[0] = 0x60;
    header[4] = static_cast<uint8_t>(APayload >> 8);
    header[5] = static_cast<uint8_t>(APayload);
    header[6] = kNextHeaderIcmpv6;
    header[7] = AHopLimit;
    std::memcpy(&header[8], ASource.data(), 16);
    std::memcpy(&header[24], ADestination.data(), 16);
    return header;
}

// An ICMPv6 message from ASource to ADestination with its checksum over the
// pseudo-header, inside its IPv6 header.
TBytes Datagram(const TAddress6& ASource, const TAddress6& ADestination, uint8_t AType, uint8_t ACode,
                const uint8_t ARest[4], const TBytes& ABody) {
    TBytes message(8, 0);
    message[0] = AType;
    message[1] = ACode;
    std::memcpy(&message[4], ARest, 4);
    message.insert(message.end(), ABody.begin(), ABody.end());
    TBytes summed(ASource.begin(), ASource.end());
    summed.insert(summed.end(), ADestination.begin(), ADestination.end());
    const uint8_t length[8] = {0,
                               0,
                               static_cast<uint8_t>(message.size() >> 8),
                               static_cast<uint8_t>(message.size()),
                               0,
                               0,
                               0,
                               kNextHeaderIcmpv6};
    summed.insert(summed.end(), length, length + 8);
    summed.insert(summed.end(), message.begin(), message.end());
    EchoWire::Store(message, EchoWire::kChecksumAt, InternetChecksum(summed), 2);
    TBytes datagram = Ipv6Header(ASource, ADestination, message.size(), 64);
    datagram.insert(datagram.end(), message.begin(), message.end());
    return datagram;
}

struct TTarget {
    TBytes Request;  // the echo request as seen, ICMPv6 header first
    int64_t StartMs = 0;
    long Sent = 0;
};

// Reads one packet of the link without waiting: false when none was there.
// ARequest gets the echo request in it when <client> sent it to <silent>, and
// is left empty otherwise.
bool ReadRequest(int AWatch, const TAddress6& AClient, const TAddress6& ASilent, TBytes& ARequest) {
    ARequest.clear();
    uint8_t packet[2048];
    sockaddr_ll from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        recvfrom(AWatch, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) return false;
    // Read past what is not an IPv6 request of ours (ARP, IPv4, what comes in).
    if (got < static_cast<ssize_t>(kIpv6Header + EchoWire::kEchoRequestLength) ||
        from.sll_protocol != htons(ETH_P_IPV6))
        return true;
    if ((packet[0] >> 4) != 6 || packet[6] != kNextHeaderIcmpv6) return true;
    if (std::memcmp(&packet[8], AClient.data(), 16) != 0 || std::memcmp(&packet[24], ASilent.data(), 16) != 0)
        return true;
    if (packet[kIpv6Header] != kIcmpv6EchoRequest) return true;
    ARequest.assign(packet + kIpv6Header, packet + got);
    return true;
}

// One round of guesses for ATarget: the secret bytes and the checksum guessed
// anew from ARound.
long Spray(int ASender, const sockaddr_in6& ATo, const TAddress6& AClient, const TAddress6& ASilent,
           const TAddress6& ARouter, const TTarget& ATarget, uint32_t ARound) {
    TBytes guess = ATarget.Request;
    EchoWire::Store(guess, EchoWire::kSecretAt, ARound * 2654435761u, 4);
    EchoWire::Store(guess, EchoWire::kSecretAt + 4, ~ARound, 4);
    const uint8_t idAndSeq[4] = {guess[4], guess[5], guess[6], guess[7]};
    const TBytes reply =
        Datagram(ASilent, AClient, kIcmpv6EchoReply, 0, idAndSeq, TBytes(guess.begin() + 8, guess.end()));
    // The request as a router would quote it, with a guessed checksum.
    EchoWire::Store(guess, EchoWire::kChecksumAt, (ARound % 8) * 7919u, 2);
    TBytes unreachableQuote = Ipv6Header(AClient, ASilent, guess.size(), 128);
    unreachableQuote.insert(unreachableQuote.end(), guess.begin(), guess.end());
    TBytes exceededQuote = Ipv6Header(AClient, ASilent, guess.size(), 1);
    exceededQuote.insert(exceededQuote.end(), guess.begin(), guess.end());
    const uint8_t none[4] = {0, 0, 0, 0};
    const TBytes unreachable =
        Datagram(ARouter, AClient, kIcmpv6Unreachable, kAddressUnreachable, none, unreachableQuote);
    const TBytes exceeded = Datagram(ARouter, AClient, kIcmpv6TimeExceeded, 0, none, exceededQuote);
    long sent = 0;
    for (const TBytes* datagram : {&reply, &unreachable, &exceeded}) {
        if (sendto(ASender, datagram->data(), datagram->size(), 0, reinterpret_cast<const sockaddr*>(&ATo),
                   sizeof ATo) == static_cast<ssize_t>(datagram->size()))
            ++sent;
    }
    return sent;
}

void Report(const char* APath, const TTarget& ATarget) {
    FILE* report = std::fopen(APath, "a");
    if (!report) return;
    std::fprintf(report, "%u %u %ld\n", EchoWire::Load16(ATarget.Request, EchoWire::kIdentifierAt),
                 EchoWire::Load16(ATarget.Request, EchoWire::kSequenceAt), ATarget.Sent);
    std::fclose(report);
}

}  // namespace

int SprayIpv6(int argc, char** argv) {
    TAddress6 client{}, silent{}, router{};
    const unsigned interface = argc == 8 ? if_nametoindex(argv[2]) : 0;
    if (argc != 8 || interface == 0 || inet_pton(AF_INET6, argv[3], client.data()) != 1 ||
        inet_pton(AF_INET6, argv[4], silent.data()) != 1 || inet_pton(AF_INET6, argv[5], router.data()) != 1) {
        std::fprintf(stderr, "usage: %s --watch interface client silent router ms report\n", argv[0]);
        return 2;
    }
    const int64_t duration = std::strtol(argv[6], nullptr, 10);
    const int watch = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    // ETH_P_ALL: a socket bound to one protocol sees only what comes in.
    link.sll_protocol = htons(ETH_P_ALL);
    link.sll_ifindex = static_cast<int>(interface);
    if (watch < 0 || bind(watch, reinterpret_cast<const sockaddr*>(&link), sizeof link) != 0) {
        std::perror("packet socket");
        return 1;
    }
    // IPPROTO_RAW: the datagrams carry their own IPv6 header, source included.
    const int sender = socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    if (sender < 0) {
        std::perror("raw socket");
        return 1;
    }
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, client.data(), 16);
    std::printf("S\n");
    std::fflush(stdout);

    std::vector<TTarget> spraying;
    int seen = 0;
    uint32_t round = 1;
    for (const int64_t started = NowMs(); NowMs() - started < kLifetimeMs; ++round) {
        // Guesses, not a flood: a round every half millisecond while spraying.
        pollfd wait{watch, POLLIN, 0};
        poll(&wait, 1, spraying.empty() ? 1000 : 0);
        if (spraying.empty() || (wait.revents & POLLIN)) {
            TBytes request;
            // Bounded: a burst on the link is read over several rounds.
            for (int packets = 0; packets < 64 && ReadRequest(watch, client, silent, request); ++packets) {
                if (request.empty()) continue;
                if (seen < kMostRequests) spraying.push_back({request, NowMs(), 0});
                ++seen;
            }
        }
        const int64_t now = NowMs();
        for (auto target = spraying.begin(); target != spraying.end();) {
            if (now - target->StartMs >= duration) {
                Report(argv[7], *target);
                target = spraying.erase(target);
                continue;
            }
            target->Sent += Spray(sender, to, client, silent, router, *target, round);
            ++target;
        }
        if (!spraying.empty()) usleep(500);
    }
    return 0;
}
