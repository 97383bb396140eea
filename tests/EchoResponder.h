// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Test support: a thread with its own raw socket that waits for one echo
// request and answers it with crafted ICMP datagrams from a chosen address.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TEchoResponder {
public:
    // Builds the answers (ICMP messages without IP header) for a request
    // (ICMP message without IP header) and the IP datagram it came in.
    using TAnswers = std::function<std::vector<std::vector<uint8_t>>(const std::vector<uint8_t>& ARequestDatagram)>;

    // Answers from ASource (a loopback address) once a request arrives; gives up after 5 s.
    TEchoResponder(std::string ASource, TAnswers AAnswers);
    ~TEchoResponder();
    bool Answered() const { return FAnswered; }

private:
    void Run();
    std::string FSource;
    TAnswers FAnswers;
    int FSocket = -1;
    std::atomic<bool> FAnswered{false};
    std::thread FThread;
};

// ICMP message helpers (least significant byte first, as the client writes them).
std::vector<uint8_t> IcmpMessage(uint8_t AType, uint8_t ACode, uint16_t AId, uint16_t ASeq,
                                 const std::vector<uint8_t>& ABody = std::vector<uint8_t>(44, 0x45));
// An ICMP error of AType that quotes ADatagram (IP header and first 8 bytes of the message).
std::vector<uint8_t> IcmpErrorQuoting(uint8_t AType, const std::vector<uint8_t>& ADatagram);
// Identifier and sequence of the echo message behind the IP header.
uint16_t EchoIdOf(const std::vector<uint8_t>& ADatagram);
uint16_t EchoSeqOf(const std::vector<uint8_t>& ADatagram);
// What an echo reply gives back: the request's message after its 8-byte header.
std::vector<uint8_t> EchoDataOf(const std::vector<uint8_t>& ADatagram);
