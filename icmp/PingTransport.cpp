// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "PingTransport.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>

#include "IdException.h"
#include "IdStack.h"
#include "PingSocketRead.h"

namespace {

// Sends tried before a failure counts as the send's own (see Send).
constexpr int kSendAttempts = 4;
constexpr int kReceiveBuffer = 1 << 20;
// Reads tried while reports keep failing them (see Receive).
constexpr int kReceiveAttempts = 4;

}  // namespace

int TPingTransport::Open() {
    const int refused = FSocket.TryOpenSocket(SOCK_DGRAM, IPPROTO_ICMP);
    if (refused != 0) return refused;
    EnableReplyDetails(FSocket);
    return 0;
}

void TPingTransport::SetTtl(int ATtl) {
    if (ATtl == FTtl) return;
    FSocket.SetIpTtl(ATtl);
    FTtl = ATtl;
}

uint16_t TPingTransport::Send(const TIpv4Address& ATarget, std::span<const uint8_t> ARequest, int /*ALimitMs*/) {
    // Not connected: one socket sends to every host of a run. The kernel
    // binds it to its identifier at the first send.
    // An ICMP report about an earlier request (to another host) leaves its
    // error pending on the socket, and the next send fails with it and clears
    // it; its copy waits in the error queue. The send is tried again; a
    // failure of its own comes back every time and is raised.
    for (int attempt = 1;; ++attempt) {
        try {
            FSocket.SendDatagramTo(ATarget.data(), 0, ARequest.data(), static_cast<int>(ARequest.size()));
            break;
        } catch (const EIdSocketError&) {
            if (attempt == kSendAttempts) throw;
        }
    }
    // A socket that carries a run's many requests gets room for their
    // answers (as much as the system grants an ordinary user).
    if (++FSent == 2) (void)FSocket.SetOption(SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (!FIdentifierKnown) {
        const int port = FSocket.LocalPort();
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
    FErrorQueued = FErrorQueued || (events & POLLERR) != 0;
    return events != 0;
}

bool TPingTransport::Receive(TEchoEvent& AEvent) {
    bool errorSeen = FErrorQueued;
    FErrorQueued = false;
    // A receive fails with the error of an ICMP report (and clears it) while
    // the report's copy waits in the error queue: that is no failure of the
    // socket, and under a stream of reports it happens again and again.
    // The queue is read instead; what is left is read at the next call.
    for (int attempt = 0; attempt < kReceiveAttempts; ++attempt) {
        int64_t arrival = 0;
        const int got =
            ReadPingDatagram(FSocket, FArea.data(), static_cast<int>(FArea.size()), errorSeen, MSG_DONTWAIT, &arrival);
        if (got >= 0) {
            AEvent = TEchoEvent{};
            AEvent.Datagram = std::span<const uint8_t>(FArea.data(), static_cast<size_t>(got));
            AEvent.ArrivalNs = arrival;
            return true;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        if (errno == EBADF || errno == ENOTSOCK || errno == EFAULT || errno == ENOMEM) TIdStack::CheckSocketResult(-1);
        errorSeen = true;
    }
    return false;
}
