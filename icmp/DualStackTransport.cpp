// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "DualStackTransport.h"

#include <cerrno>
#include <poll.h>

TDualStackTransport::TDualStackTransport(std::unique_ptr<TEchoTransport> AFirst, int AFirstFamily, TOpen AOpenOther)
    : FKind(AFirst->Kind()), FOpenOther(std::move(AOpenOther)) {
    (AFirstFamily == AF_INET6 ? FIpv6 : FIpv4) = std::move(AFirst);
}

TEchoTransport* TDualStackTransport::Only() const noexcept {
    if (FIpv4 && FIpv6) return nullptr;
    return FIpv4 ? FIpv4.get() : FIpv6.get();
}

uint16_t TDualStackTransport::Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) {
    std::unique_ptr<TEchoTransport>& socket = ATarget.IsIpv6() ? FIpv6 : FIpv4;
    if (!socket) socket = FOpenOther(ATarget.Family);
    socket->SetTtl(FTtl);
    return socket->Send(ATarget, ARequest, ALimitMs);
}

bool TDualStackTransport::Wait(int AMilliseconds) {
    if (TEchoTransport* only = Only()) return only->Wait(AMilliseconds);
    pollfd handles[2] = {{FIpv4->Handle(), POLLIN, 0}, {FIpv6->Handle(), POLLIN, 0}};
    int ready;
    do {
        ready = poll(handles, 2, AMilliseconds < 0 ? -1 : AMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    // Each socket notes what its own wait would have seen (a ping socket's
    // waiting reports) in a wait that returns at once.
    if (handles[0].revents != 0) (void)FIpv4->Wait(0);
    if (handles[1].revents != 0) (void)FIpv6->Wait(0);
    return true;
}

bool TDualStackTransport::Receive(TEchoEvent& AEvent) {
    if (TEchoTransport* only = Only()) return only->Receive(AEvent);
    // The two take turns, so that a flood on one does not hold back the other.
    TEchoTransport& first = FIpv6First ? *FIpv6 : *FIpv4;
    TEchoTransport& second = FIpv6First ? *FIpv4 : *FIpv6;
    FIpv6First = !FIpv6First;
    return first.Receive(AEvent) || second.Receive(AEvent);
}
