// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A socket kind that needs one socket per address family (raw and ping
// sockets): the socket it was opened with, for the family of the first
// request, and one of the same kind for the other family, opened at the first
// request to a host of that family. A list of one family never opens the
// other's socket.
#include <functional>
#include <memory>

#include "EchoTransport.h"

class TDualStackTransport : public TEchoTransport {
public:
    // Opens the transport of AFamily; raises what opening it raises.
    using TOpen = std::function<std::unique_ptr<TEchoTransport>(int AFamily)>;

    TDualStackTransport(std::unique_ptr<TEchoTransport> AFirst, int AFirstFamily, TOpen AOpenOther);

    TIcmpAccess Kind() const noexcept override { return FKind; }
    void SetTtl(int ATtl) override { FTtl = ATtl; }
    uint16_t Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) override;
    bool Wait(int AMilliseconds) override;
    bool Receive(TEchoEvent& AEvent) override;

private:
    // The one socket's transport while only one is open; nullptr otherwise.
    TEchoTransport* Only() const noexcept;

    TIcmpAccess FKind;
    std::unique_ptr<TEchoTransport> FIpv4;
    std::unique_ptr<TEchoTransport> FIpv6;
    TOpen FOpenOther;
    int FTtl = 128;
    bool FIpv6First = false;  // whose turn it is to be read first
};
