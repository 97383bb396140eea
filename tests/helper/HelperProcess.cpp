// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "EchoWire.h"
#include "HelperChannel.h"
#include "HelperRecord.h"
#include "IcmpPacket.h"
#include "ProcessOps.h"

THelperProcess::THelperProcess() {
    int handles[2];
    if (!OpenRecordPair(handles)) {
        FFailure = std::string("socketpair: ") + std::strerror(errno);
        return;
    }
    FPid = SpawnWithChannel(InstalledHelper(), handles[1]);
    const int code = errno;
    close(handles[1]);
    FChannel = handles[0];
    if (FPid < 0) FFailure = InstalledHelper() + ": " + std::strerror(code);
}

THelperProcess::~THelperProcess() {
    if (FChannel >= 0) close(FChannel);
    if (FPid > 0) ReapChild(FPid);
}

bool THelperProcess::Alive() const { return FPid > 0 && kill(FPid, 0) == 0; }

bool THelperProcess::Send(const TBytes& ARecord) {
    return send(FChannel, ARecord.data(), ARecord.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ARecord.size());
}

int THelperProcess::TrySend(const TBytes& ARecord) {
    return send(FChannel, ARecord.data(), ARecord.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 ? errno : 0;
}

TReplyRecord THelperProcess::ReadReply(int AMilliseconds) {
    TReplyRecord record;
    const TBytes bytes = Read(AMilliseconds);
    record.At = TClock::now();
    if (bytes.empty()) return record;
    record.Came = true;
    record.Reply = ParseHelperReply(bytes);
    record.Datagram.assign(record.Reply.Datagram.begin(), record.Reply.Datagram.end());
    record.Reply.Datagram = {};
    return record;
}

std::vector<TReplyRecord> THelperProcess::Exchange(const std::vector<TBytes>& AOrders, size_t AReplies,
                                                   std::chrono::milliseconds ALimit,
                                                   std::vector<TClock::time_point>* ASentAt) {
    std::vector<TReplyRecord> replies;
    size_t next = 0;
    const auto end = TClock::now() + ALimit;
    while (replies.size() < AReplies && TClock::now() < end) {
        const short events = static_cast<short>(POLLIN | (next < AOrders.size() ? POLLOUT : 0));
        pollfd entry{FChannel, events, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
        if (poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) continue;
        if (entry.revents & POLLIN) {
            TReplyRecord record = ReadReply(0);
            if (record.Came) replies.push_back(std::move(record));
        }
        if (next < AOrders.size() && (entry.revents & POLLOUT)) {
            const int code = TrySend(AOrders[next]);
            if (code == 0) {
                if (ASentAt) ASentAt->push_back(TClock::now());
                ++next;
            } else if (code != EAGAIN && code != EINTR) {
                break;
            }
        }
        if (entry.revents & (POLLHUP | POLLERR)) break;
    }
    return replies;
}

TBytes THelperProcess::Read(int AMilliseconds) {
    pollfd entry{FChannel, POLLIN, 0};
    if (poll(&entry, 1, AMilliseconds) <= 0) return {};
    TBytes record(65536);
    alignas(cmsghdr) char control[256];
    iovec part{record.data(), record.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(FChannel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (message.msg_controllen != 0 || (message.msg_flags & MSG_CTRUNC)) ++FAncillary;
    if (got <= 0) return {};
    record.resize(static_cast<size_t>(got));
    return record;
}

std::string InstalledHelper() { return THelperChannel::InstalledPath(); }

uint64_t LoopbackPacketsSent() {
    std::ifstream in("/proc/net/dev");
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        if (name != "lo") continue;
        std::istringstream fields(line.substr(colon + 1));
        uint64_t value = 0;
        // receive: bytes packets errs drop fifo frame compressed multicast; transmit: bytes packets
        for (int i = 0; i < 10; ++i) fields >> value;
        return value;
    }
    return 0;
}

void SetChecksum(TBytes& AMessage) {
    EchoWire::Store(AMessage, EchoWire::kChecksumAt, 0, 2);
    EchoWire::Store(AMessage, EchoWire::kChecksumAt, InternetChecksum(AMessage), 2);
}

TBytes EchoRequest(uint16_t AIdentifier, uint16_t ASequence, size_t ALength) {
    TBytes message(std::max<size_t>(ALength, 52), 0);
    // A tick and a secret of its own per sequence (what only the sender
    // knows), the same each time, so that a test can stand for one who saw
    // the request.
    TEchoSecret secret{};
    EchoWire::Store(secret, 0, 0x5EC2E700u + ASequence, 4);
    EchoWire::Store(secret, 4, 0xA5A5A5A5u ^ ASequence, 4);
    BuildEchoRequest(message, AIdentifier, ASequence, 0x5EED0000u + ASequence, secret, "");
    message.resize(ALength);
    SetChecksum(message);
    return message;
}

TBytes WithSecret(TBytes AMessage) {
    static std::mt19937_64 random(std::random_device{}());
    const uint64_t secret = random();
    for (size_t i = 0; i < 8; ++i) AMessage.at(12 + i) = static_cast<uint8_t>(secret >> (8 * i));
    SetChecksum(AMessage);
    return AMessage;
}

bool GivesBackData(const TBytes& ADatagram, const TBytes& AMessage) {
    if (ADatagram.empty()) return false;
    const size_t header = (ADatagram[0] & 0x0Fu) * 4u;
    if (ADatagram.size() != header + AMessage.size() || AMessage.size() < EchoWire::kIcmpHeader) return false;
    return std::equal(AMessage.begin() + EchoWire::kIcmpHeader, AMessage.end(),
                      ADatagram.begin() + static_cast<std::ptrdiff_t>(header + EchoWire::kIcmpHeader));
}

TBytes EchoOrder(const std::string& ADestination, uint32_t ATtl, const TBytes& AMessage, uint32_t ALimitMs) {
    TBytes record(kHelperMaxOrder);
    uint8_t address[4];
    inet_pton(AF_INET, ADestination.c_str(), address);
    record.resize(BuildEchoOrder(record, address, ATtl, ALimitMs, AMessage));
    // A message too long for the builder still goes out whole.
    if (AMessage.size() > kHelperMaxMessage) {
        record.resize(kHelperOrderHeader);
        record.insert(record.end(), AMessage.begin(), AMessage.end());
    }
    return record;
}

TBytes Echo6Request(uint16_t AIdentifier, uint16_t ASequence, size_t ALength) {
    TBytes message = EchoRequest(AIdentifier, ASequence, ALength);
    MakeIcmpv6Request(message);
    return message;
}

TBytes Echo6Order(const std::string& ADestination, uint32_t AZone, uint32_t AHopLimit, const TBytes& AMessage,
                  uint32_t ALimitMs) {
    TBytes record(kHelperMaxOrder);
    uint8_t address[16];
    inet_pton(AF_INET6, ADestination.c_str(), address);
    record.resize(BuildEcho6Order(record, address, AZone, AHopLimit, ALimitMs, AMessage));
    return record;
}

uint64_t Icmp6EchoRequestsSent() {
    std::ifstream in("/proc/net/snmp6");
    std::string name;
    uint64_t value = 0;
    while (in >> name >> value)
        if (name == "Icmp6OutEchos") return value;
    return 0;
}

TBytes Ipv4Datagram(const std::string& ASource, const std::string& ADestination, const TBytes& AIcmp) {
    TBytes datagram(EchoWire::kMinIpHeader, 0);
    datagram[0] = 0x45;
    datagram[EchoWire::kIpTtlAt] = 64;
    datagram[EchoWire::kIpProtocolAt] = EchoWire::kProtocolIcmp;
    inet_pton(AF_INET, ASource.c_str(), &datagram[EchoWire::kIpSourceAt]);
    inet_pton(AF_INET, ADestination.c_str(), &datagram[EchoWire::kIpDestinationAt]);
    datagram.insert(datagram.end(), AIcmp.begin(), AIcmp.end());
    return datagram;
}
