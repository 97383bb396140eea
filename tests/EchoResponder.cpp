// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoResponder.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "IcmpPacket.h"

namespace {
size_t HeaderOf(const std::vector<uint8_t>& ADatagram) { return 4u * (ADatagram[0] & 0x0F); }
}  // namespace

std::vector<uint8_t> IcmpMessage(uint8_t AType, uint8_t ACode, uint16_t AId, uint16_t ASeq,
                                 const std::vector<uint8_t>& ABody) {
    std::vector<uint8_t> message(8 + ABody.size(), 0);
    std::copy(ABody.begin(), ABody.end(), message.begin() + 8);
    message[0] = AType;
    message[1] = ACode;
    message[4] = static_cast<uint8_t>(AId);
    message[5] = static_cast<uint8_t>(AId >> 8);
    message[6] = static_cast<uint8_t>(ASeq);
    message[7] = static_cast<uint8_t>(ASeq >> 8);
    const uint16_t sum = InternetChecksum(message);
    message[2] = static_cast<uint8_t>(sum);
    message[3] = static_cast<uint8_t>(sum >> 8);
    return message;
}

std::vector<uint8_t> IcmpErrorQuoting(uint8_t AType, const std::vector<uint8_t>& ADatagram) {
    const size_t quoted = std::min(ADatagram.size(), HeaderOf(ADatagram) + 8);
    std::vector<uint8_t> body(ADatagram.begin(), ADatagram.begin() + static_cast<long>(quoted));
    return IcmpMessage(AType, 0, 0, 0, body);
}

uint16_t EchoIdOf(const std::vector<uint8_t>& ADatagram) {
    const size_t h = HeaderOf(ADatagram);
    return static_cast<uint16_t>(ADatagram[h + 4] | (ADatagram[h + 5] << 8));
}

std::vector<uint8_t> EchoDataOf(const std::vector<uint8_t>& ADatagram) {
    const size_t h = HeaderOf(ADatagram);
    return std::vector<uint8_t>(ADatagram.begin() + static_cast<std::ptrdiff_t>(h + 8), ADatagram.end());
}

uint16_t EchoSeqOf(const std::vector<uint8_t>& ADatagram) {
    const size_t h = HeaderOf(ADatagram);
    return static_cast<uint16_t>(ADatagram[h + 6] | (ADatagram[h + 7] << 8));
}

TEchoResponder::TEchoResponder(std::string ASource, TAnswers AAnswers)
    : FSource(std::move(ASource)), FAnswers(std::move(AAnswers)) {
    FSocket = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (FSocket < 0) return;
    sockaddr_in self{};
    self.sin_family = AF_INET;
    inet_pton(AF_INET, FSource.c_str(), &self.sin_addr);
    bind(FSocket, reinterpret_cast<sockaddr*>(&self), sizeof self);
    FThread = std::thread([this] { Run(); });
}

TEchoResponder::~TEchoResponder() {
    if (FThread.joinable()) FThread.join();
    if (FSocket >= 0) close(FSocket);
}

void TEchoResponder::Run() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{FSocket, POLLIN, 0};
        if (poll(&entry, 1, 100) <= 0) continue;
        std::vector<uint8_t> datagram(1024);
        const ssize_t got = recv(FSocket, datagram.data(), datagram.size(), 0);
        if (got <= 0) continue;
        datagram.resize(static_cast<size_t>(got));
        if (datagram.size() < HeaderOf(datagram) + 8 || datagram[HeaderOf(datagram)] != 8) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        std::memcpy(&to.sin_addr, &datagram[12], 4);  // back to the requester
        for (const auto& answer : FAnswers(datagram))
            sendto(FSocket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        FAnswered = true;
        return;
    }
}
