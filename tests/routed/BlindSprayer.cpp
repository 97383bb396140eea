// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Test helper: an off-path attacker who never sees the client's requests but
// knows (or guesses) their identifier and sequences. Waits until the file
// <orders> holds "<identifier> <first sequence> <count>", then for <ms>
// milliseconds sprays, for each of those sequences, an echo reply from
// <silent> with our identifier and sequence but data of its own, and a time
// exceeded from <router> quoting a request from <client> to <silent> with that
// identifier and sequence but a checksum of its own.
//
//   blind_sprayer <orders> <client> <silent> <router> <ms>
//
// Prints the number of datagrams sent when it ends. Over IPv6 (--watch) it
// works as BlindSprayer6.cpp says.
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BlindSprayer6.h"
#include "IcmpPacket.h"
#include "IdClock.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes IpHeader(const uint8_t ASource[4], const uint8_t ADestination[4], size_t ATotal) {
    TBytes header(20, 0);
    header[0] = 0x45;
    header[2] = static_cast<uint8_t>(ATotal >> 8);
    header[3] = static_cast<uint8_t>(ATotal);
    header[8] = 64;
    header[9] = IPPROTO_ICMP;
    std::memcpy(&header[12], ASource, 4);
    std::memcpy(&header[16], ADestination, 4);
    return header;
}

// An ICMP message with a valid checksum of its own.
TBytes Icmp(uint8_t AType, const uint8_t ARest[4], const TBytes& ABody) {
    TBytes message(8, 0);
    message[0] = AType;
    std::memcpy(&message[4], ARest, 4);
    message.insert(message.end(), ABody.begin(), ABody.end());
    EchoWire::Store(message, EchoWire::kChecksumAt, InternetChecksum(message), 2);
    return message;
}

TBytes Datagram(const uint8_t ASource[4], const uint8_t ADestination[4], const TBytes& AIcmp) {
    TBytes datagram = IpHeader(ASource, ADestination, 20 + AIcmp.size());
    datagram.insert(datagram.end(), AIcmp.begin(), AIcmp.end());
    return datagram;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--watch") == 0) return SprayIpv6(argc, argv);
    uint8_t client[4], silent[4], router[4];
    if (argc != 6 || inet_pton(AF_INET, argv[2], client) != 1 || inet_pton(AF_INET, argv[3], silent) != 1 ||
        inet_pton(AF_INET, argv[4], router) != 1) {
        std::fprintf(stderr, "usage: %s orders client silent router ms\n", argv[0]);
        return 2;
    }
    const int sender = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    const int on = 1;
    if (sender < 0 || setsockopt(sender, IPPROTO_IP, IP_HDRINCL, &on, sizeof on) != 0) {
        std::perror("raw socket");
        return 1;
    }
    unsigned identifier = 0, first = 0, count = 0;
    for (const uint32_t waiting = TickMs(); ElapsedMs(waiting, TickMs()) < 60000;
         std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        std::ifstream orders(argv[1]);
        if (orders >> identifier >> first >> count) break;
    }
    if (count == 0) return 1;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, client, 4);
    long sent = 0;
    const uint32_t spraying = TickMs();
    const auto duration = static_cast<uint32_t>(std::strtol(argv[5], nullptr, 10));
    // Guesses, not a flood: a flood would only fill the client's queue.
    for (uint32_t round = 1; ElapsedMs(spraying, TickMs()) < duration;
         ++round, std::this_thread::sleep_for(std::chrono::microseconds(500))) {
        for (unsigned i = 0; i < count; ++i) {
            const auto sequence = static_cast<uint16_t>(first + i);
            uint8_t idAndSeq[4];
            EchoWire::Store(std::span<uint8_t>(idAndSeq), 0, identifier, 2);
            EchoWire::Store(std::span<uint8_t>(idAndSeq), 2, sequence, 2);
            // The data a guesser would send: the request's padding, and a tick it cannot know.
            TBytes data(EchoWire::kEchoedDataLength, 'E');
            EchoWire::Store(data, 0, round, 4);
            std::fill(data.begin() + 4, data.begin() + 12, 0);
            const TBytes reply = Datagram(silent, client, Icmp(0, idAndSeq, data));
            // The quoted request: its header as a router would quote it, with a guessed checksum.
            TBytes request(8, 0);
            request[0] = EchoWire::kEchoRequest;
            std::memcpy(&request[4], idAndSeq, 4);
            // A few guesses, over and over: 16 bits of checksum leave a
            // sprayer 1 chance in 65,536 per guess.
            EchoWire::Store(request, EchoWire::kChecksumAt, (round % 8) * 7919u, 2);
            TBytes quote = IpHeader(client, silent, 20 + 52);
            quote.insert(quote.end(), request.begin(), request.end());
            const uint8_t none[4] = {0, 0, 0, 0};
            const TBytes exceeded = Datagram(router, client, Icmp(11, none, quote));
            for (const TBytes* datagram : {&reply, &exceeded}) {
                if (sendto(sender, datagram->data(), datagram->size(), 0, reinterpret_cast<const sockaddr*>(&to),
                           sizeof to) == static_cast<ssize_t>(datagram->size()))
                    ++sent;
            }
        }
    }
    std::printf("%ld\n", sent);
    return 0;
}
