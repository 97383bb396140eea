// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "DualStackTransport.h"

#include <cerrno>
#include <poll.h>

TDualStackTransport::TDualStackTransport(std::unique_ptr<TEchoTransport> AIpv4, TOpenIpv6 AOpenIpv6)
    : FIpv4(std::move(AIpv4)), FOpenIpv6(std::move(AOpenIpv6)) {}

uint16_t TDualStackTransport::Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) {
    if (ATarget.IsIpv6() && !FIpv6) FIpv6 = FOpenIpv6();
    TEchoTransport& transport = ATarget.IsIpv6() ? *FIpv6 : *FIpv4;
    transport.SetTtl(FTtl);
    return transport.Send(ATarget, ARequest, ALimitMs);
}

bool TDualStackTransport::Wait(int AMilliseconds) {
    if (!FIpv6) return FIpv4->Wait(AMilliseconds);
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
    if (!FIpv6) return FIpv4->Receive(AEvent);
    // The two take turns, so that a flood on one does not hold back the other.
    TEchoTransport& first = FIpv6First ? *FIpv6 : *FIpv4;
    TEchoTransport& second = FIpv6First ? *FIpv4 : *FIpv6;
    FIpv6First = !FIpv6First;
    return first.Receive(AEvent) || second.Receive(AEvent);
}
