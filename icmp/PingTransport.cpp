// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingTransport.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>

#include "Icmp6SocketRead.h"
#include "IdException.h"
#include "IdStack.h"
#include "PingSocketRead.h"

namespace {

// Sends tried before a failure counts as the send's own (see Send).
constexpr int kSendAttempts = 8;
constexpr int kReceiveBuffer = 1 << 20;
// Reads tried while reports keep failing them (see Receive).
constexpr int kReceiveAttempts = 4;

bool IsEchoReply(std::span<const uint8_t> ADatagram) {
    if (ADatagram.empty()) return false;
    if ((ADatagram[0] >> 4) == 6)
        return ADatagram.size() > EchoWire::kIp6Header && ADatagram[EchoWire::kIp6Header] == EchoWire::kEchoReply6;
    const size_t header = 4u * (ADatagram[0] & 0x0Fu);
    return ADatagram.size() > header && ADatagram[header] == EchoWire::kEchoReply;
}

}  // namespace

int TPingTransport::Open(int AFamily) {
    FIpv6 = AFamily == AF_INET6;
    const int refused =
        FIpv6 ? FSocket.TryOpenSocket6(SOCK_DGRAM, IPPROTO_ICMPV6) : FSocket.TryOpenSocket(SOCK_DGRAM, IPPROTO_ICMP);
    if (refused != 0) return refused;
    if (FIpv6)
        EnableIcmp6Details(FSocket, true);
    else
        EnableReplyDetails(FSocket);
    return 0;
}

void TPingTransport::SetTtl(int ATtl) {
    if (ATtl == FTtl) return;
    if (FIpv6)
        FSocket.SetHopLimit(ATtl);
    else
        FSocket.SetIpTtl(ATtl);
    FTtl = ATtl;
}

uint16_t TPingTransport::Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int /*ALimitMs*/) {
    // Not connected: one socket sends to every host of a run. The kernel
    // binds it to its identifier at the first send.
    // An ICMP report about an earlier request (to another host) leaves its
    // error pending on the socket, and the next send fails with it and clears
    // it; its copy waits in the error queue. The send is tried again, with
    // the code of any report that came meanwhile taken first (a stream of
    // reports would fail every try otherwise); a failure of its own comes
    // back every time and is raised.
    for (int attempt = 1;; ++attempt) {
        try {
            if (attempt > 1) (void)FSocket.TakePendingError();
            if (FIpv6)
                FSocket.SendDatagramTo6(ATarget.Bytes.data(), ATarget.Scope, ARequest.data(),
                                        static_cast<int>(ARequest.size()));
            else
                FSocket.SendDatagramTo(ATarget.Bytes.data(), 0, ARequest.data(), static_cast<int>(ARequest.size()));
            break;
        } catch (const EIdSocketError&) {
            if (attempt == kSendAttempts) throw;
        }
    }
    // A socket that carries a run's many requests gets room for their
    // answers (as much as the system grants an ordinary user).
    if (++FSent == 2) (void)FSocket.SetOption(SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (!FIdentifierKnown) {
        const int port = FIpv6 ? FSocket.LocalPort6() : FSocket.LocalPort();
        if (port < 0) TIdStack::CheckSocketResult(-1);
        // The kernel writes the port's bytes as they stand into the
        // identifier field; give them in the order the request layout reads them.
        const auto stored = static_cast<uint16_t>(port);
        uint8_t bytes[2];
        std::memcpy(bytes, &stored, 2);
        FIdentifier = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        FIdentifierKnown = true;
    }
    return FIdentifier;
}

bool TPingTransport::Wait(int AMilliseconds) {
    const short events = FSocket.WaitEvents(AMilliseconds);
    FReportsMayWait = FReportsMayWait || (events & POLLERR) != 0;
    return events != 0;
}

bool TPingTransport::Receive(TEchoEvent& AEvent) {
    // Two queues share the socket: the replies, and the error queue of ICMP
    // reports about our requests. While a report waits, its error code fails
    // a plain receive (which clears the code, and the report's copy stays
    // queued), and reading one report raises the code again for the next.
    // Were one queue always read first, a stream into it would hold back
    // the other: reports every reply until the deadlines pass, or replies
    // the reports. So the two take turns: after a report the replies are read, with the
    // code a report left taken first; after a reply the reports, while any
    // may wait. A queue that is empty on its turn gives the turn away.
    bool errorSeen = false;
    if (FRepliesNext) {
        if (FReportsMayWait) (void)FSocket.TakePendingError();
    } else {
        errorSeen = FReportsMayWait;
    }
    const bool reportsFirst = errorSeen;
    // A report that arrives between the two still fails the receive (and
    // clears the code): the queue is read instead; what is left is read at
    // the next call.
    for (int attempt = 0; attempt < kReceiveAttempts; ++attempt) {
        int64_t arrival = 0;
        uint32_t scope = 0;
        const int got = Read(errorSeen, arrival, scope);
        if (got >= 0) {
            AEvent = TEchoEvent{};
            AEvent.Datagram = std::span<const uint8_t>(FArea.data(), static_cast<size_t>(got));
            AEvent.ArrivalNs = arrival;
            AEvent.Scope = scope;
            // A socket of the other family carries another identifier.
            AEvent.Identifier = FIdentifier;
            // The data queue holds only echo replies; the rest came from the error queue.
            const bool report = !IsEchoReply(AEvent.Datagram);
            FRepliesNext = report;
            // A reply read on the reports' turn: their queue was empty.
            if (report)
                FReportsMayWait = true;
            else if (reportsFirst && attempt == 0)
                FReportsMayWait = false;
            return true;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        if (errno == EBADF || errno == ENOTSOCK || errno == EFAULT || errno == ENOMEM) TIdStack::CheckSocketResult(-1);
        errorSeen = true;
    }
    return false;
}

int TPingTransport::Read(bool AErrorSeen, int64_t& AArrivalNs, uint32_t& AScope) {
    if (!FIpv6)
        return ReadPingDatagram(FSocket, FArea.data(), static_cast<int>(FArea.size()), AErrorSeen, MSG_DONTWAIT,
                                &AArrivalNs);
    const int length = static_cast<int>(FArea.size());
    auto take = [&](const TIcmp6Read& ARead) {
        AArrivalNs = ARead.ArrivalNs;
        AScope = ARead.Scope;
        return ARead.Length;
    };
    return ReadReportOrReply(
        AErrorSeen, [&] { return take(ReadIcmp6Report(FSocket, FArea.data(), length)); },
        [&] { return take(ReadIcmp6Datagram(FSocket, FArea.data(), length, MSG_DONTWAIT)); });
}
