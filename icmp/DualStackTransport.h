// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// A socket kind that needs one socket per address family (raw and ping
// sockets): the IPv4 socket it was opened with, and an IPv6 socket of the same
// kind opened at the first request to an IPv6 host. A list without IPv6 hosts
// never opens one.
#include <functional>
#include <memory>

#include "EchoTransport.h"

class TDualStackTransport : public TEchoTransport {
public:
    // Opens the IPv6 transport; raises what opening it raises.
    using TOpenIpv6 = std::function<std::unique_ptr<TEchoTransport>()>;

    TDualStackTransport(std::unique_ptr<TEchoTransport> AIpv4, TOpenIpv6 AOpenIpv6);

    TIcmpAccess Kind() const noexcept override { return FIpv4->Kind(); }
    void SetTtl(int ATtl) override { FTtl = ATtl; }
    uint16_t Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) override;
    bool Wait(int AMilliseconds) override;
    bool Receive(TEchoEvent& AEvent) override;

private:
    std::unique_ptr<TEchoTransport> FIpv4;
    std::unique_ptr<TEchoTransport> FIpv6;
    TOpenIpv6 FOpenIpv6;
    int FTtl = 128;
    bool FIpv6First = false;  // whose turn it is to be read first
};
