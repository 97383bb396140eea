// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "EchoSocket.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>

#include "EchoAnswerFilter.h"
#include "HelperChannel.h"
#include "IdException.h"
#include "IdStack.h"
#include "PingSocketRead.h"

TEchoSocket::~TEchoSocket() { ShutAndClose(); }

void TEchoSocket::OpenSocket(int ASocketType, int AProtocol) {
    ShutAndClose();
    if (ASocketType != SOCK_RAW || AProtocol != IPPROTO_ICMP) {
        FSocket.OpenSocket(ASocketType, AProtocol);
        FKind = TIcmpAccess::Raw;
        return;
    }
    // A raw socket refused for want of CAP_NET_RAW stays refused: the
    // process's capabilities do not change while it runs (it never calls
    // capset), so later exchanges go straight to the next kind. Ping sockets
    // are asked every time: the sysctl that grants them can change.
    static bool rawRefused = false;
    if (!rawRefused) {
        const int refused = FSocket.TryOpenSocket(SOCK_RAW, IPPROTO_ICMP);
        if (refused == 0) {
            // Best effort: without the filter the decoder skips the extra traffic.
            (void)SetEchoTypeFilter(FSocket.Handle());
            FKind = TIcmpAccess::Raw;
            return;
        }
        if (refused != EPERM && refused != EACCES) throw EIdInvalidSocket();
        rawRefused = true;
    }
    if (FSocket.TryOpenSocket(SOCK_DGRAM, IPPROTO_ICMP) == 0) {
        EnableReplyDetails(FSocket);
        FKind = TIcmpAccess::Datagram;
        return;
    }
    if (!THelperChannel::Shared().Start()) throw EIdInvalidSocket();
    FKind = TIcmpAccess::Helper;
    FHelperSent = false;
}

void TEchoSocket::SetIpTtl(int AValue) {
    if (FKind == TIcmpAccess::Helper) {
        FTtl = AValue;
        return;
    }
    FSocket.SetIpTtl(AValue);
}

void TEchoSocket::SendDatagram(const std::string& AAddress, int APort, const uint8_t* ABuffer, int ALength) {
    if (FKind == TIcmpAccess::Datagram) {
        // A ping socket is connected to the target: that fixes the address
        // the request leaves from, by which the reports of our own host are
        // known. The decoder holds to the target either way. (A raw socket is
        // not connected: that would keep the routers' errors out too.)
        FSocket.ConnectTo(AAddress, APort);
    }
    if (FKind != TIcmpAccess::Helper) {
        FSocket.SendDatagram(AAddress, APort, ABuffer, ALength);
        return;
    }
    // ICMP has no ports: the helper takes none.
    uint8_t destination[4];
    if (!TIdStack::ParseIpv4(AAddress, destination)) {
        errno = EDESTADDRREQ;
        TIdStack::CheckSocketResult(-1);
    }
    FHelperIdentifier = THelperChannel::Shared().SendEcho(destination, FTtl, ABuffer, ALength);
    FHelperSent = true;
}

bool TEchoSocket::WaitReadable(int AMilliseconds) {
    switch (FKind) {
    case TIcmpAccess::None: return false;
    case TIcmpAccess::Helper: return THelperChannel::Shared().WaitReadable(AMilliseconds);
    case TIcmpAccess::Datagram: {
        const short events = FSocket.WaitEvents(AMilliseconds);
        FErrorQueued = (events & POLLERR) != 0;
        return events != 0;
    }
    case TIcmpAccess::Raw: break;
    }
    if (FAnswerFilterDue && AMilliseconds != 0) {
        // The first wait looks before it pays for the filter: on loopback
        // the answer is queued already. A wait that would block, or any
        // later wait (something else came first), attaches it.
        const bool firstLook = !FAnswerFilterLooked;
        FAnswerFilterLooked = true;
        if (firstLook && FSocket.WaitReadable(0)) return true;
        FAnswerFilterDue = false;
        (void)AttachEchoAnswerFilter(FSocket.Handle(), FAnswerIdentifier, FAnswerSequence);
    }
    return FSocket.WaitReadable(AMilliseconds);
}

int TEchoSocket::ReceiveDatagram(uint8_t* ABuffer, int ALength) {
    switch (FKind) {
    case TIcmpAccess::Helper: return THelperChannel::Shared().ReceiveAnswer(ABuffer, ALength);
    case TIcmpAccess::Datagram: {
        const bool errorSeen = FErrorQueued;
        FErrorQueued = false;
        return ReadPingDatagram(FSocket, ABuffer, ALength, errorSeen);
    }
    default: return FSocket.ReceiveDatagram(ABuffer, ALength);
    }
}

std::optional<uint16_t> TEchoSocket::EchoIdentifier() const {
    if (FKind == TIcmpAccess::Helper) {
        if (!FHelperSent) return std::nullopt;
        return FHelperIdentifier;
    }
    if (FKind != TIcmpAccess::Datagram) return std::nullopt;
    const int port = FSocket.LocalPort();
    if (port < 0) return std::nullopt;
    // The kernel writes the port's bytes as they stand into the identifier
    // field; give them in the order the request layout reads them.
    const auto stored = static_cast<uint16_t>(port);
    uint8_t bytes[2];
    std::memcpy(bytes, &stored, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void TEchoSocket::KeepOnlyEchoAnswers(uint16_t AIdentifier, uint16_t ASequence) {
    if (FKind != TIcmpAccess::Raw) return;
    // Nothing queued before the request leaves can answer it.
    DropQueuedDatagrams(FSocket.Handle());
    FAnswerIdentifier = AIdentifier;
    FAnswerSequence = ASequence;
    FAnswerFilterDue = true;
    FAnswerFilterLooked = false;
}

TIcmpAccess TEchoSocket::ProbeIcmpAccess() {
    TEchoSocket probe;
    try {
        probe.OpenSocket(SOCK_RAW, IPPROTO_ICMP);
    } catch (const EIdInvalidSocket&) {
        return TIcmpAccess::None;
    }
    return probe.Kind();
}

void TEchoSocket::ShutAndClose() {
    if (FKind == TIcmpAccess::Helper) THelperChannel::Shared().EndExchange();
    FKind = TIcmpAccess::None;
    FErrorQueued = false;
    FAnswerFilterDue = false;
    FHelperSent = false;
    FSocket.ShutAndClose();
}
