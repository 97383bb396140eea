// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Test helper: hosts that see some of the client's echo requests and use what
// they see. Each listens on a raw ICMP socket of its namespace for the echo
// requests to <own> and, for every one it sees, acts by its role:
//
//   hostile_host forge <own> <from> <window> <ms> <offset>:<silent>...
//     A hostile host on the client's list. It learns the request's
//     identifier, sequence, tick and data, and for <ms> milliseconds (a round
//     every 100 ms) forges, for each <silent> address <offset> places after it
//     in the list and each sequence within <window> of the one that place
//     would have, what would make a silent host answer: an echo
//     reply from <silent> giving back the data it saw (its secret included),
//     and time exceeded and unreachable from <from> quoting a request to
//     <silent> with that data, once quoting 8 bytes (the checksum summed over
//     the data it saw) and once the whole request.
//   hostile_host flood <own> <messages> <ms>
//     Floods the requester's ping socket with ICMP errors: <messages> host
//     unreachables from <own> spread over <ms> milliseconds (fewer when the
//     host cannot send that fast: the flood ends after <ms>), each quoting a
//     request with the identifier seen but a sequence far from it, about a
//     host nobody asked for (10.50.9.9). None of them answers anything.
//   hostile_host quote8 <own> <from>
//     A router that quotes only the 8 bytes it must: one host unreachable from
//     <from> quoting the request's IP header and ICMP header.
//   hostile_host late <own> <count> <ms>
//     Answers the requests to <own> and the <count> - 1 addresses after it
//     <ms> milliseconds late and 50 ms apart, each thrice 50 ms apart, with
//     TTL 99 (the kernel's own replies are dropped), so that a flood started
//     by an earlier request meets them.
//
// Writes "S\n" to stdout once it listens. Handles at most 64 requests and ends
// after 300 s; prints what it sent to stderr.
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "IcmpPacket.h"

namespace {

using TBytes = std::vector<uint8_t>;
using EchoWire::kIcmpHeader;
using EchoWire::Load16;
using EchoWire::Store;

constexpr int kMostRequests = 64;
constexpr int kLifetimeMs = 300000;
constexpr int kRoundMs = 100;
constexpr int kLateSpacingMs = 50;
constexpr int kRepeatAfterMs = 50;
constexpr uint8_t kNobody[4] = {10, 50, 9, 9};

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// An IPv4 header for IP_HDRINCL: the kernel fills in length, identification
// and checksum.
TBytes IpHeader(const uint8_t ASource[4], const uint8_t ADestination[4], uint8_t ATtl = 64) {
    TBytes header(20, 0);
    header[0] = 0x45;
    header[8] = ATtl;
    header[9] = IPPROTO_ICMP;
    std::memcpy(&header[12], ASource, 4);
    std::memcpy(&header[16], ADestination, 4);
    return header;
}

TBytes Joined(TBytes AFirst, const TBytes& ASecond) {
    AFirst.insert(AFirst.end(), ASecond.begin(), ASecond.end());
    return AFirst;
}

void Checksum(TBytes& AIcmp) {
    Store(AIcmp, EchoWire::kChecksumAt, 0, 2);
    Store(AIcmp, EchoWire::kChecksumAt, InternetChecksum(AIcmp), 2);
}

// An echo message of AType with the identifier, sequence and data given.
TBytes Echo(uint8_t AType, uint16_t AId, uint16_t ASeq, const TBytes& AData) {
    TBytes icmp(kIcmpHeader, 0);
    icmp[0] = AType;
    Store(icmp, EchoWire::kIdentifierAt, AId, 2);
    Store(icmp, EchoWire::kSequenceAt, ASeq, 2);
    icmp.insert(icmp.end(), AData.begin(), AData.end());
    Checksum(icmp);
    return icmp;
}

// An ICMP error of AType/ACode quoting AQuoted (an IP datagram, or its start).
TBytes Error(uint8_t AType, uint8_t ACode, const TBytes& AQuoted) {
    TBytes icmp(kIcmpHeader, 0);
    icmp[0] = AType;
    icmp[1] = ACode;
    icmp.insert(icmp.end(), AQuoted.begin(), AQuoted.end());
    Checksum(icmp);
    return icmp;
}

bool Send(int ASocket, const TBytes& ADatagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, &ADatagram[16], 4);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (sendto(ASocket, ADatagram.data(), ADatagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
            static_cast<ssize_t>(ADatagram.size()))
            return true;
        if (errno != ENOBUFS && errno != EAGAIN && errno != EINTR) return false;
        usleep(50);  // a queue on the way is full for a moment
    }
    return false;
}

// One echo request as it reached us.
struct TSeen {
    uint8_t Requester[4];
    uint16_t Id;
    uint16_t Seq;
    TBytes Data;  // everything after the ICMP header: tick, secret, data
};

struct TSilent {
    int Offset;  // its place in the list after ours (before: negative)
    std::array<uint8_t, 4> Address;
};

struct TForge {
    uint8_t From[4];
    int Window;
    int Ms;
    std::vector<TSilent> Silent;
};

// Everything the forger sends in one round for the request it saw.
std::vector<TBytes> ForgedRound(const TSeen& ASeen, const TForge& AForge) {
    std::vector<TBytes> round;
    for (const TSilent& host : AForge.Silent) {
        for (int d = host.Offset - AForge.Window; d <= host.Offset + AForge.Window; ++d) {
            if (d == 0) continue;
            const auto seq = static_cast<uint16_t>(ASeen.Seq + d);
            const auto& silent = host.Address;
            round.push_back(Joined(IpHeader(silent.data(), ASeen.Requester), Echo(0, ASeen.Id, seq, ASeen.Data)));
            const TBytes request =
                Joined(IpHeader(ASeen.Requester, silent.data(), 1), Echo(8, ASeen.Id, seq, ASeen.Data));
            const TBytes eight(request.begin(), request.begin() + 20 + kIcmpHeader);
            for (const TBytes* quoted : {&eight, &request}) {
                round.push_back(Joined(IpHeader(AForge.From, ASeen.Requester), Error(11, 0, *quoted)));
                round.push_back(Joined(IpHeader(AForge.From, ASeen.Requester), Error(3, 1, *quoted)));
            }
        }
    }
    return round;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    uint8_t own[4], from[4];
    TForge forge{};
    long floodMessages = 0;
    int floodMs = 0;
    bool usage = argc < 3 || inet_pton(AF_INET, argv[2], own) != 1;
    if (!usage && role == "forge") {
        usage = argc < 7 || inet_pton(AF_INET, argv[3], forge.From) != 1;
        if (!usage) {
            forge.Window = std::atoi(argv[4]);
            forge.Ms = std::atoi(argv[5]);
            for (int i = 6; i < argc && !usage; ++i) {
                TSilent silent{};
                const std::string text = argv[i];
                const size_t colon = text.find(':');
                usage = colon == std::string::npos ||
                        inet_pton(AF_INET, text.substr(colon + 1).c_str(), silent.Address.data()) != 1;
                if (usage) break;
                silent.Offset = std::atoi(text.substr(0, colon).c_str());
                usage = silent.Offset < -64 || silent.Offset > 64;
                forge.Silent.push_back(silent);
            }
            usage = usage || forge.Window < 0 || forge.Window > 16 || forge.Ms < 1 || forge.Ms > 10000;
        }
    } else if (!usage && role == "flood") {
        usage = argc != 5;
        if (!usage) {
            floodMessages = std::atol(argv[3]);
            floodMs = std::atoi(argv[4]);
            usage = floodMessages < 1 || floodMessages > 2000000 || floodMs < 1 || floodMs > 10000;
        }
    } else if (!usage && role == "late") {
        usage = argc != 5;
        if (!usage) {
            floodMessages = std::atol(argv[3]);  // addresses answered
            floodMs = std::atoi(argv[4]);        // how late
            usage = floodMessages < 1 || floodMessages > 64 || floodMs < 1 || floodMs > 2000;
        }
    } else if (!usage && role == "quote8") {
        usage = argc != 4 || inet_pton(AF_INET, argv[3], from) != 1;
    } else {
        usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: %s forge own from window ms offset:silent... | flood own messages ms | quote8 own from | "
                     "late own count ms\n",
                     argv[0]);
        return 2;
    }

    const int listener = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int sender = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    const int on = 1;
    if (listener < 0 || sender < 0 || setsockopt(sender, IPPROTO_IP, IP_HDRINCL, &on, sizeof on) != 0) {
        std::perror("raw socket");
        return 1;
    }
    (void)!write(STDOUT_FILENO, "S\n", 2);

    long sent = 0;
    int handled = 0;
    const int64_t end = NowMs() + kLifetimeMs;
    std::deque<std::pair<int64_t, TBytes>> owed;  // late answers, by when they are due
    const uint32_t first = (static_cast<uint32_t>(own[0]) << 24) | (own[1] << 16) | (own[2] << 8) | own[3];
    const auto isOwn = [&](const uint8_t* AAddress) {
        const uint32_t address =
            (static_cast<uint32_t>(AAddress[0]) << 24) | (AAddress[1] << 16) | (AAddress[2] << 8) | AAddress[3];
        const long count = role == "late" ? floodMessages : 1;
        return address >= first && address - first < static_cast<uint32_t>(count);
    };
    while (handled < kMostRequests * (role == "late" ? 16 : 1) && NowMs() < end) {
        while (!owed.empty() && owed.front().first <= NowMs()) {
            sent += Send(sender, owed.front().second) ? 1 : 0;
            owed.pop_front();
        }
        pollfd entry{listener, POLLIN, 0};
        const int64_t due = owed.empty() ? 100 : std::max<int64_t>(0, owed.front().first - NowMs());
        if (poll(&entry, 1, static_cast<int>(std::min<int64_t>(due, 100))) <= 0) continue;
        TBytes datagram(1024);
        const ssize_t got = recv(listener, datagram.data(), datagram.size(), 0);
        if (got < 20) continue;
        datagram.resize(static_cast<size_t>(got));
        const size_t header = 4u * (datagram[0] & 0x0Fu);
        if (header < 20 || datagram.size() < header + kIcmpHeader || datagram[header] != EchoWire::kEchoRequest)
            continue;
        if (!isOwn(&datagram[16])) continue;
        ++handled;
        TSeen seen{};
        std::memcpy(seen.Requester, &datagram[12], 4);
        const std::span<const uint8_t> icmp(datagram.data() + header, datagram.size() - header);
        seen.Id = Load16(icmp, EchoWire::kIdentifierAt);
        seen.Seq = Load16(icmp, EchoWire::kSequenceAt);
        seen.Data.assign(icmp.begin() + kIcmpHeader, icmp.end());

        if (role == "late") {
            TBytes reply(datagram.begin() + static_cast<long>(header), datagram.end());
            reply[0] = EchoWire::kEchoReply;
            Checksum(reply);
            // Each on its own, 50 ms after the one before, and twice more
            // 50 ms apart: the reports a flood queues on the socket fill its
            // buffer, which then takes a reply only while no other waits
            // unread, and a busy host may not read one for a while.
            const int64_t due = std::max(NowMs() + floodMs, owed.empty() ? 0 : owed.back().first + kLateSpacingMs);
            const TBytes answer = Joined(IpHeader(&datagram[16], seen.Requester, 99), reply);
            for (int copy = 0; copy < 3; ++copy) owed.emplace_back(due + copy * kRepeatAfterMs, answer);
        } else if (role == "quote8") {
            const TBytes quoted(datagram.begin(), datagram.begin() + static_cast<long>(header + kIcmpHeader));
            sent += Send(sender, Joined(IpHeader(from, seen.Requester), Error(3, 1, quoted))) ? 1 : 0;
        } else if (role == "forge") {
            const std::vector<TBytes> round = ForgedRound(seen, forge);
            const int64_t stop = NowMs() + forge.Ms;
            for (int64_t next = NowMs(); next < stop; next += kRoundMs) {
                for (const TBytes& forged : round) sent += Send(sender, forged) ? 1 : 0;
                const int64_t wait = next + kRoundMs - NowMs();
                if (wait > 0) usleep(static_cast<useconds_t>(wait * 1000));
            }
        } else {
            // Spread evenly: a burst every millisecond on a fixed schedule.
            const TBytes request = Joined(IpHeader(seen.Requester, kNobody, 1),
                                          Echo(8, seen.Id, static_cast<uint16_t>(seen.Seq + 30000), seen.Data));
            const TBytes quoted(request.begin(), request.begin() + 20 + kIcmpHeader);
            TBytes flood = Joined(IpHeader(own, seen.Requester), Error(3, 1, quoted));
            const long perBurst = (floodMessages + floodMs - 1) / floodMs;
            const int64_t start = NowMs();
            for (long i = 0; i < floodMessages;) {
                for (long b = 0; b < perBurst && i < floodMessages; ++b, ++i) {
                    // Another sequence every message, none near the run's.
                    Store(flood, 20 + kIcmpHeader + 20 + EchoWire::kSequenceAt,
                          static_cast<uint16_t>(seen.Seq + 30000 + i % 5000), 2);
                    std::span<uint8_t> icmp(flood.data() + 20, flood.size() - 20);
                    Store(icmp, EchoWire::kChecksumAt, 0, 2);
                    Store(icmp, EchoWire::kChecksumAt, InternetChecksum(icmp), 2);
                    sent += Send(sender, flood) ? 1 : 0;
                }
                const int64_t wait = start + (i / perBurst) - NowMs();
                if (wait > 0) usleep(static_cast<useconds_t>(wait * 1000));
                if (NowMs() >= start + floodMs) break;  // the host is too slow for the rate asked
            }
            std::fprintf(stderr, "flood: %ld errors over %lld ms\n", sent, static_cast<long long>(NowMs() - start));
        }
    }
    std::fprintf(stderr, "%s: %d requests seen, %ld datagrams sent\n", role.c_str(), handled, sent);
    close(sender);
    close(listener);
    return 0;
}
