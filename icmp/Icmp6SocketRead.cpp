// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "Icmp6SocketRead.h"

#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>

#include "EchoWire.h"
#include "PingSocketView.h"
#include "ReceiveTime.h"
#include "ReceivedMessage.h"

namespace {

constexpr size_t kDetailsControl = CMSG_SPACE(sizeof(int)) * 2 + CMSG_SPACE(sizeof(in6_pktinfo)) + kReceiveTimeControl;

// The address a report was sent to: the one our request left from.
bool ReportedTo6(msghdr& AMessage, uint8_t AAddress[16]) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level != IPPROTO_IPV6 || c->cmsg_type != IPV6_PKTINFO) continue;
        in6_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        std::memcpy(AAddress, &info.ipi6_addr, 16);
        return true;
    }
    return false;
}

template <size_t DataSize, size_t ControlSize>
using TMessage6 = TReceivedMessage<sockaddr_in6, DataSize, ControlSize>;

}  // namespace

void EnableIcmp6Details(TIdSocketHandle& ASocket, bool AErrorQueue) {
    const int on = 1;
    (void)ASocket.SetOption(IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
    if (AErrorQueue) (void)ASocket.SetOption(IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    (void)ASocket.SetOption(IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);
    (void)EnableReceiveTimes(ASocket.Handle());
}

TIcmp6Read ReadIcmp6Datagram(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength, int AFlags) {
    TMessage6<EchoWire::kReceiveAreaSize - kViewIp6Header, kDetailsControl> received;
    TIcmp6Read read;
    const ssize_t got = received.Receive(ASocket, AFlags);
    if (got < 0) return read;
    read.ArrivalNs = ReceiveTimeOf(received.Header);
    read.Scope = received.Peer.sin6_scope_id;
    read.Length = static_cast<int>(
        ComposeReceivedDatagram6(ABuffer, static_cast<size_t>(ALength), received.Peer.sin6_addr.s6_addr,
                                 HopLimitOf(received.Header), received.Data, static_cast<size_t>(got)));
    return read;
}

TIcmp6Read ReadIcmp6Report(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength) {
    // The peer of a report is the target of the request it is about.
    TMessage6<576, 512 + kDetailsControl> received;
    TIcmp6Read read;
    const ssize_t got = received.Receive(ASocket, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (got < 0) {
        read.Length = 0;
        return read;
    }
    msghdr& message = received.Header;
    read.ArrivalNs = ReceiveTimeOf(message);
    const sock_extended_err* report = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)
            report = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    const uint8_t none[16] = {};
    if (!report || report->ee_origin != SO_EE_ORIGIN_ICMP6) {
        read.Length =
            static_cast<int>(ComposeReceivedDatagram6(ABuffer, static_cast<size_t>(ALength), none, 0, nullptr, 0));
        return read;
    }
    uint8_t offender[16] = {};
    const auto* from = reinterpret_cast<const sockaddr_in6*>(SO_EE_OFFENDER(report));
    if (from->sin6_family == AF_INET6) {
        std::memcpy(offender, &from->sin6_addr, 16);
        read.Scope = from->sin6_scope_id;
    }
    // Without the address the report came to, the quote names no source and
    // its checksum cannot be ours: the report is skipped.
    uint8_t source[16] = {};
    if (!ReportedTo6(message, source)) std::memset(source, 0, sizeof source);
    read.Length = static_cast<int>(ComposeErrorDatagram6(
        ABuffer, static_cast<size_t>(ALength), offender, HopLimitOf(message), report->ee_type, report->ee_code,
        report->ee_info, source, received.Peer.sin6_addr.s6_addr, received.Data, static_cast<size_t>(got)));
    return read;
}
