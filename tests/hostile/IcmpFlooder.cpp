// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Test helper: sends a fixed number of ICMP messages that concern no exchange
// of the client under test to loopback addresses, spread evenly over a given
// time. Run by the flood test as a process of its own inside the test's
// private network namespace.
//
//   icmp_flooder <client-id> <first-seq> <seq-count> <hosts> <messages> <milliseconds>
//
// The client's exchanges use identifier <client-id> and the sequences
// <first-seq> .. <first-seq> + <seq-count> - 1 towards 127.0.0.1 ..
// 127.0.0.<hosts>. Nothing sent here may answer one of them: other
// identifiers, sequences outside that range, types that never answer, and
// messages too short to be about anything. Writes "S\n" to stdout once the
// first message is out; prints how many of each kind went out to stderr.
// Exits 0 when every message was handed to the kernel.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "IcmpPacket.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct TRun {
    uint16_t ClientId = 0;
    uint16_t FirstSeq = 0;
    uint16_t SeqCount = 0;
    unsigned Hosts = 1;
};

void PutLsbFirst(TBytes& ABytes, size_t AAt, uint16_t AValue) {
    ABytes[AAt] = static_cast<uint8_t>(AValue);
    ABytes[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}

// An IPv4 header (options: NOPs) as the kernel takes it with IP_HDRINCL: it
// fills in the total length, the identification and the checksum.
TBytes IpHeader(uint8_t AProtocol, uint8_t ASourceHost, uint8_t ADestinationHost, size_t AOptionBytes = 0) {
    TBytes header(20 + AOptionBytes, 1);
    header[0] = static_cast<uint8_t>(0x40 | (header.size() / 4));
    std::memset(&header[1], 0, 19);
    header[8] = 64;
    header[9] = AProtocol;
    const uint8_t source[4] = {127, 0, 0, ASourceHost};
    const uint8_t destination[4] = {127, 0, 0, ADestinationHost};
    std::memcpy(&header[12], source, 4);
    std::memcpy(&header[16], destination, 4);
    return header;
}

TBytes Icmp(uint8_t AType, uint8_t ACode, uint16_t AId, uint16_t ASeq, const TBytes& ABody) {
    TBytes message(8, 0);
    message[0] = AType;
    message[1] = ACode;
    PutLsbFirst(message, 4, AId);
    PutLsbFirst(message, 6, ASeq);
    message.insert(message.end(), ABody.begin(), ABody.end());
    PutLsbFirst(message, 2, InternetChecksum(message));
    return message;
}

TBytes Joined(TBytes AFirst, const TBytes& ASecond) {
    AFirst.insert(AFirst.end(), ASecond.begin(), ASecond.end());
    return AFirst;
}

// The first 28 bytes of an echo request from the client to a host, as an
// ICMP error quotes them.
TBytes QuotedRequest(uint8_t AHost, uint16_t AId, uint16_t ASeq) {
    return Joined(IpHeader(1, 1, AHost), Icmp(8, 0, AId, ASeq, {}));
}

TBytes QuotedUdp(uint8_t AHost, uint16_t ASourcePort) {
    TBytes udp(8, 0);
    udp[0] = static_cast<uint8_t>(ASourcePort >> 8);
    udp[1] = static_cast<uint8_t>(ASourcePort);
    udp[3] = 53;
    udp[5] = 8;
    return Joined(IpHeader(17, 1, AHost), udp);
}

const char* const kKindNames[] = {
    "echo reply, other identifier",
    "echo reply, other identifier, IP options",
    "echo reply, client identifier, sequence outside the run",
    "redirect quoting a request of the run",
    "runt (0-7 ICMP bytes)",
    "unreachable with a quote cut before the identifier",
    "port unreachable quoting UDP",
    "host unreachable quoting another identifier",
    "time exceeded quoting a sequence outside the run",
    "parameter problem quoting another identifier",
};
constexpr size_t kKinds = sizeof kKindNames / sizeof kKindNames[0];

// Message number AIndex: the kind, the IP datagram, and its destination host.
TBytes Message(const TRun& ARun, unsigned AIndex, size_t& AKind, uint8_t& ATo) {
    AKind = AIndex % kKinds;
    const unsigned round = AIndex / kKinds;
    const auto host = [&](unsigned AStep) { return static_cast<uint8_t>(1 + (round * AStep) % ARun.Hosts); };
    ATo = host(1);
    const uint8_t from = host(7);
    const uint16_t otherId = static_cast<uint16_t>(ARun.ClientId ^ (1 + round % 0xFFFF));
    const uint16_t runSeq = static_cast<uint16_t>(ARun.FirstSeq + round % ARun.SeqCount);
    const uint16_t outsideSeq =
        static_cast<uint16_t>(ARun.FirstSeq + ARun.SeqCount + round % (0xFFFFu - ARun.SeqCount));
    const TBytes payload(44, 0x45);
    switch (AKind) {
    case 0: return Joined(IpHeader(1, from, ATo), Icmp(0, 0, otherId, runSeq, payload));
    case 1: return Joined(IpHeader(1, from, ATo, 4), Icmp(0, 0, otherId, runSeq, payload));
    case 2: return Joined(IpHeader(1, from, ATo), Icmp(0, 0, ARun.ClientId, outsideSeq, payload));
    case 3: return Joined(IpHeader(1, from, ATo), Icmp(5, 1, 0, 0, QuotedRequest(ATo, ARun.ClientId, runSeq)));
    case 4: {
        TBytes runt = Icmp(round % 2 ? 3 : 0, 0, ARun.ClientId, runSeq, {});
        runt.resize(round % 8);
        return Joined(IpHeader(1, from, ATo), runt);
    }
    case 5: {
        TBytes quote = QuotedRequest(ATo, ARun.ClientId, runSeq);
        quote.resize(20 + round % 4);
        return Joined(IpHeader(1, from, ATo), Icmp(3, 1, 0, 0, quote));
    }
    case 6: return Joined(IpHeader(1, from, ATo), Icmp(3, 3, 0, 0, QuotedUdp(ATo, static_cast<uint16_t>(round))));
    case 7: return Joined(IpHeader(1, from, ATo), Icmp(3, 1, 0, 0, QuotedRequest(ATo, otherId, runSeq)));
    case 8: return Joined(IpHeader(1, from, ATo), Icmp(11, 0, 0, 0, QuotedRequest(ATo, ARun.ClientId, outsideSeq)));
    default: return Joined(IpHeader(1, from, ATo), Icmp(12, 0, 0, 0, QuotedRequest(ATo, otherId, runSeq)));
    }
}

bool SendOne(int ASocket, const TBytes& ADatagram, uint8_t ATo) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    const uint8_t address[4] = {127, 0, 0, ATo};
    std::memcpy(&to.sin_addr, address, 4);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const ssize_t sent =
            sendto(ASocket, ADatagram.data(), ADatagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (sent == static_cast<ssize_t>(ADatagram.size())) return true;
        if (sent >= 0 || (errno != EINTR && errno != ENOBUFS && errno != EAGAIN)) return false;
        usleep(100);  // the loopback queue is full for a moment
    }
    return false;
}

unsigned long Number(const char* AText) { return std::strtoul(AText, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s client-id first-seq seq-count hosts messages milliseconds\n", argv[0]);
        return 2;
    }
    TRun run;
    run.ClientId = static_cast<uint16_t>(Number(argv[1]));
    run.FirstSeq = static_cast<uint16_t>(Number(argv[2]));
    run.SeqCount = static_cast<uint16_t>(Number(argv[3]));
    run.Hosts = static_cast<unsigned>(Number(argv[4]));
    const unsigned messages = static_cast<unsigned>(Number(argv[5]));
    const unsigned milliseconds = static_cast<unsigned>(Number(argv[6]));
    if (run.SeqCount == 0 || run.Hosts == 0 || run.Hosts > 254 || milliseconds == 0) return 2;

    const int sock = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    const int on = 1;
    if (sock < 0 || setsockopt(sock, IPPROTO_IP, IP_HDRINCL, &on, sizeof on) != 0) {
        std::perror("raw socket");
        return 1;
    }

    // One burst per millisecond on an absolute schedule.
    const unsigned perBurst = (messages + milliseconds - 1) / milliseconds;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    unsigned counts[kKinds] = {};
    unsigned sent = 0;
    while (sent < messages) {
        for (unsigned i = 0; i < perBurst && sent < messages; ++i, ++sent) {
            size_t kind;
            uint8_t to;
            const TBytes datagram = Message(run, sent, kind, to);
            if (!SendOne(sock, datagram, to)) {
                std::fprintf(stderr, "sending message %u failed: %s\n", sent, std::strerror(errno));
                return 1;
            }
            ++counts[kind];
            if (sent == 0) {
                (void)!write(STDOUT_FILENO, "S\n", 2);
            }
        }
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    for (size_t k = 0; k < kKinds; ++k) std::fprintf(stderr, "%6u  %s\n", counts[k], kKindNames[k]);
    close(sock);
    return 0;
}
