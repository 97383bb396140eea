// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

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

TBytes EchoRequest(uint16_t AIdentifier, uint16_t ASequence, size_t ALength) {
    TBytes message(std::max<size_t>(ALength, 52), 0);
    BuildEchoRequest(message, AIdentifier, ASequence, 0, "");
    message.resize(ALength);
    message[2] = message[3] = 0;
    const uint16_t checksum = InternetChecksum(message);
    message[2] = static_cast<uint8_t>(checksum);
    message[3] = static_cast<uint8_t>(checksum >> 8);
    return message;
}

TBytes EchoOrder(const std::string& ADestination, uint32_t ATtl, const TBytes& AMessage) {
    TBytes record(12);
    record[0] = static_cast<uint8_t>(THelperRecordKind::Echo);
    in_addr address{};
    inet_pton(AF_INET, ADestination.c_str(), &address);
    std::memcpy(&record[4], &address, 4);
    for (int i = 0; i < 4; ++i) record[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(ATtl >> (8 * i));
    record.insert(record.end(), AMessage.begin(), AMessage.end());
    return record;
}
