// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingSocketRead.h"

#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>

#include "EchoWire.h"
#include "PingSocketView.h"
#include "ReceiveTime.h"
#include "ReceivedMessage.h"
#include "RouteLookup.h"

namespace {

uint8_t TtlFrom(msghdr& AMessage, uint8_t AFallback) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            return static_cast<uint8_t>(ttl);
        }
    }
    return AFallback;
}

// The address an ICMP report was sent to, as the kernel gives it with
// IP_PKTINFO: the one our request left from.
bool ReportedTo(msghdr& AMessage, uint8_t AAddress[4]) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&AMessage); c; c = CMSG_NXTHDR(&AMessage, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        std::memcpy(AAddress, &info.ipi_addr, 4);
        return true;
    }
    return false;
}

// Control room for what every receive may carry: TTL, the address a datagram
// came to, the receive time.
constexpr size_t kDetailsControl = CMSG_SPACE(sizeof(int)) * 2 + CMSG_SPACE(sizeof(in_pktinfo)) + kReceiveTimeControl;

template <size_t DataSize, size_t ControlSize>
using TMessage = TReceivedMessage<sockaddr_in, DataSize, ControlSize>;

// Reads one report from the error queue into ABuffer as an ICMP error
// datagram. 0 when the queue is empty; a bare IP header (which no reader takes
// for an answer) for a report that did not come from the network.
int ReadPingError(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength, int64_t* AArrivalNs) {
    // The peer of an error report is the target of the request it is about.
    TMessage<576, 512 + kDetailsControl> received;
    const ssize_t got = received.Receive(ASocket, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (got < 0) return 0;
    msghdr& message = received.Header;
    if (AArrivalNs) *AArrivalNs = ReceiveTimeOf(message);

    const sock_extended_err* report = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
            report = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    const uint8_t none[4] = {0, 0, 0, 0};
    if (!report || report->ee_origin != SO_EE_ORIGIN_ICMP)
        return static_cast<int>(ComposeReceivedDatagram(ABuffer, static_cast<size_t>(ALength), none, 0, nullptr, 0));

    uint8_t offender[4] = {0, 0, 0, 0};
    const auto* from = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(report));
    if (from->sin_family == AF_INET) std::memcpy(offender, &from->sin_addr, 4);
    uint8_t destination[4];
    std::memcpy(destination, &received.Peer.sin_addr, 4);
    // The request left from the address the report was sent to; by it the
    // reports of our own host are known. Without that detail: the address
    // the socket is bound to, or, for a socket that sends to many hosts, the
    // one the route to the target chooses (four system calls more per report).
    uint8_t source[4] = {0, 0, 0, 0};
    if (!ReportedTo(message, source)) {
        if (!ASocket.LocalAddress(source)) std::memset(source, 0, sizeof source);
        const uint8_t unbound[4] = {0, 0, 0, 0};
        if (std::memcmp(source, unbound, 4) == 0 && !RouteSourceFor(destination, source))
            std::memset(source, 0, sizeof source);
    }
    return static_cast<int>(ComposeErrorDatagram(ABuffer, static_cast<size_t>(ALength), offender, TtlFrom(message, 0),
                                                 report->ee_type, report->ee_code, report->ee_info, source, destination,
                                                 received.Data, static_cast<size_t>(got)));
}

}  // namespace

void EnableReplyDetails(TIdSocketHandle& ASocket) {
    const int on = 1;
    (void)ASocket.SetOption(IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    (void)ASocket.SetOption(IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    (void)ASocket.SetOption(IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    (void)EnableReceiveTimes(ASocket.Handle());
}

int ReadPingDatagram(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength, bool AErrorSeen, int AFlags,
                     int64_t* AArrivalNs) {
    return ReadReportOrReply(
        AErrorSeen, [&] { return ReadPingError(ASocket, ABuffer, ALength, AArrivalNs); },
        [&] {
            TMessage<EchoWire::kReceiveAreaSize, kDetailsControl> received;
            const ssize_t got = received.Receive(ASocket, AFlags);
            if (got < 0) return -1;
            if (AArrivalNs) *AArrivalNs = ReceiveTimeOf(received.Header);
            uint8_t source[4];
            std::memcpy(source, &received.Peer.sin_addr, 4);
            return static_cast<int>(ComposeReceivedDatagram(ABuffer, static_cast<size_t>(ALength), source,
                                                            TtlFrom(received.Header, 0), received.Data,
                                                            static_cast<size_t>(got)));
        });
}
