// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RawTransport.h"

#include <cerrno>
#include <netinet/in.h>

#include "EchoAnswerFilter.h"
#include "Icmp6SocketRead.h"
#include "IdStack.h"
#include "ReceiveTime.h"

namespace {

// Room for a burst of answers while the window is busy elsewhere: a raw
// socket's default holds a couple of hundred datagrams.
constexpr int kReceiveBuffer = 1 << 20;

}  // namespace

int TRawTransport::Open(uint16_t AIdentifier, int AFamily) {
    FIpv6 = AFamily == AF_INET6;
    FIdentifier = AIdentifier;
    if (FIpv6) {
        const int refused = FSocket.TryOpenSocket6(SOCK_RAW, IPPROTO_ICMPV6);
        if (refused != 0) return refused;
        // The kernel fills in the checksum of what a raw ICMPv6 socket sends.
        // Best effort: without the filter the decoder skips the extra traffic.
        (void)SetEcho6TypeFilter(FSocket.Handle());
        EnableIcmp6Details(FSocket, false);
        return 0;
    }
    const int refused = FSocket.TryOpenSocket(SOCK_RAW, IPPROTO_ICMP);
    if (refused != 0) return refused;
    // Best effort: without the filter the decoder skips the extra traffic.
    (void)SetEchoTypeFilter(FSocket.Handle());
    // Best effort: without stamps an answer counts from when it is read.
    (void)EnableReceiveTimes(FSocket.Handle());
    FFilterDue = true;
    return 0;
}

void TRawTransport::SetTtl(int ATtl) {
    if (ATtl == FTtl) return;
    if (FIpv6)
        FSocket.SetHopLimit(ATtl);
    else
        FSocket.SetIpTtl(ATtl);
    FTtl = ATtl;
}

uint16_t TRawTransport::Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int /*ALimitMs*/) {
    if (FIpv6)
        FSocket.SendDatagramTo6(ATarget.Bytes.data(), ATarget.Scope, ARequest.data(),
                                static_cast<int>(ARequest.size()));
    else
        FSocket.SendDatagramTo(ATarget.Bytes.data(), 0, ARequest.data(), static_cast<int>(ARequest.size()));
    // A socket that carries a run's many requests gets room for their
    // answers; one exchange's socket does not pay for it.
    if (++FSent == 2) (void)FSocket.SetOption(SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    return FIdentifier;
}

bool TRawTransport::Wait(int AMilliseconds) {
    if (FFilterDue && AMilliseconds != 0) {
        // A raw socket hears all of the host's ICMP traffic. On loopback the
        // answer is queued before the first wait, and attaching the filter
        // would cost more than the whole exchange; a wait that would block
        // pays for it once, for the life of the socket.
        if (FSocket.WaitReadable(0)) return true;
        FFilterDue = false;
        (void)AttachEchoIdentifierFilter(FSocket.Handle(), FIdentifier);
    }
    return FSocket.WaitReadable(AMilliseconds);
}

bool TRawTransport::Receive(TEchoEvent& AEvent) {
    if (FIpv6) {
        const TIcmp6Read read = ReadIcmp6Datagram(FSocket, FArea.data(), static_cast<int>(FArea.size()), MSG_DONTWAIT);
        if (read.Length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            TIdStack::CheckSocketResult(-1);
        }
        AEvent = TEchoEvent{};
        AEvent.Datagram = std::span<const uint8_t>(FArea.data(), static_cast<size_t>(read.Length));
        AEvent.ArrivalNs = read.ArrivalNs;
        AEvent.Scope = read.Scope;
        return true;
    }
    iovec part{FArea.data(), FArea.size()};
    alignas(cmsghdr) char control[kReceiveTimeControl];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // A datagram longer than the area is cut short (MSG_TRUNC is not asked for).
    const ssize_t got = FSocket.ReceiveMessage(message, MSG_DONTWAIT);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        TIdStack::CheckSocketResult(-1);
    }
    AEvent = TEchoEvent{};
    AEvent.Datagram = std::span<const uint8_t>(FArea.data(), static_cast<size_t>(got));
    AEvent.ArrivalNs = ReceiveTimeOf(message);
    return true;
}
