// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Test helper: an attacker on the path of the client's echo requests. For every
// echo request to <target> that reaches this host it sends back, in order,
// answers that must not count as the answer, each forged with a source
// address of its choosing:
//   - an echo reply with the request's identifier and sequence from <forger>;
//   - time exceeded, destination unreachable, source quench and parameter
//     problem from <forger>, quoting the request as if it had gone to <forger>;
//   - host unreachable quoting the request unchanged, from the address the
//     request came from (as the client's own host reports a failed neighbour);
// and last the true echo reply from <target>, with TTL 99.
//
//   icmp_forger <target> <forger> <requests> <seconds>
//
// Writes "S\n" to stdout once it listens. Ends after answering <requests>
// requests (status 0) or after <seconds> (status 1).
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "IcmpPacket.h"

namespace {

using TBytes = std::vector<uint8_t>;

constexpr uint8_t kForgedTtl = 99;

// An IPv4 header as the kernel takes it with IP_HDRINCL: it fills in the total
// length, the identification and the checksum.
TBytes IpHeader(const uint8_t ASource[4], const uint8_t ADestination[4]) {
    TBytes header(20, 0);
    header[0] = 0x45;
    header[8] = kForgedTtl;
    header[9] = IPPROTO_ICMP;
    std::memcpy(&header[12], ASource, 4);
    std::memcpy(&header[16], ADestination, 4);
    return header;
}

// An ICMP message; the checksum is stored as the request layout stores words.
TBytes Icmp(uint8_t AType, uint8_t ACode, const uint8_t ARest[4], const TBytes& ABody) {
    TBytes message(8, 0);
    message[0] = AType;
    message[1] = ACode;
    std::memcpy(&message[4], ARest, 4);
    message.insert(message.end(), ABody.begin(), ABody.end());
    const uint16_t sum = InternetChecksum(message);
    message[2] = static_cast<uint8_t>(sum);
    message[3] = static_cast<uint8_t>(sum >> 8);
    return message;
}

TBytes Joined(TBytes AFirst, const TBytes& ASecond) {
    AFirst.insert(AFirst.end(), ASecond.begin(), ASecond.end());
    return AFirst;
}

// What the client gets for one request (ARequest: IP datagram, header of AHeader bytes).
std::vector<TBytes> Answers(const TBytes& ARequest, size_t AHeader, const uint8_t ATarget[4],
                            const uint8_t AForger[4]) {
    const uint8_t* requester = &ARequest[12];
    const uint8_t none[4] = {0, 0, 0, 0};
    const uint8_t* idAndSeq = &ARequest[AHeader + 4];
    const TBytes echoBody(ARequest.begin() + static_cast<long>(AHeader) + 8, ARequest.end());
    TBytes quote(ARequest.begin(), ARequest.begin() + static_cast<long>(AHeader) + 8);
    TBytes quoteToForger = quote;
    std::memcpy(&quoteToForger[16], AForger, 4);

    std::vector<TBytes> answers;
    answers.push_back(Joined(IpHeader(AForger, requester), Icmp(0, 0, idAndSeq, echoBody)));
    for (const uint8_t type : {11, 3, 4, 12})
        answers.push_back(Joined(IpHeader(AForger, requester), Icmp(type, type == 3 ? 1 : 0, none, quoteToForger)));
    answers.push_back(Joined(IpHeader(requester, requester), Icmp(3, 1, none, quote)));
    answers.push_back(Joined(IpHeader(ATarget, requester), Icmp(0, 0, idAndSeq, echoBody)));
    return answers;
}

bool Send(int ASocket, const TBytes& ADatagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, &ADatagram[16], 4);
    return sendto(ASocket, ADatagram.data(), ADatagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(ADatagram.size());
}

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    uint8_t target[4], forger[4];
    if (argc != 5 || inet_pton(AF_INET, argv[1], target) != 1 || inet_pton(AF_INET, argv[2], forger) != 1) {
        std::fprintf(stderr, "usage: %s target forger requests seconds\n", argv[0]);
        return 2;
    }
    const long requests = std::strtol(argv[3], nullptr, 10);
    const int64_t deadline = NowMs() + 1000 * std::strtol(argv[4], nullptr, 10);

    const int listener = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int sender = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    const int on = 1;
    if (listener < 0 || sender < 0 || setsockopt(sender, IPPROTO_IP, IP_HDRINCL, &on, sizeof on) != 0) {
        std::perror("raw socket");
        return 1;
    }
    (void)!write(STDOUT_FILENO, "S\n", 2);

    long answered = 0;
    while (answered < requests && NowMs() < deadline) {
        pollfd entry{listener, POLLIN, 0};
        if (poll(&entry, 1, 100) <= 0) continue;
        TBytes datagram(1024);
        const ssize_t got = recv(listener, datagram.data(), datagram.size(), 0);
        if (got < 20) continue;
        datagram.resize(static_cast<size_t>(got));
        const size_t header = 4u * (datagram[0] & 0x0Fu);
        if (header < 20 || datagram.size() < header + 8 || datagram[header] != 8) continue;
        if (std::memcmp(&datagram[16], target, 4) != 0) continue;
        for (const TBytes& answer : Answers(datagram, header, target, forger)) {
            if (!Send(sender, answer)) {
                std::perror("sendto");
                return 1;
            }
        }
        ++answered;
    }
    close(sender);
    close(listener);
    return answered == requests ? 0 : 1;
}
