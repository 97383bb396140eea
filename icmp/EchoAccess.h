// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Which transport echo requests go over, in this order of preference: a raw
// ICMP socket when this process may open one; an ICMP datagram ("ping")
// socket where net.ipv4.ping_group_range grants it; the echo helper, a small
// program that alone holds cap_net_raw. One policy per echo client: it
// remembers what was refused and owns the helper it starts.
#include <cstdint>
#include <memory>

#include "EchoTransport.h"
#include "HelperChannel.h"

class TEchoAccess : public TEchoTransportSource {
public:
    TEchoAccess() = default;
    TEchoAccess(const TEchoAccess&) = delete;
    TEchoAccess& operator=(const TEchoAccess&) = delete;

    // A transport of the first kind this process gets, found by opening a
    // socket of AFamily; AIdentifier is the one our requests carry. Raises
    // EIdInvalidSocket when it gets none.
    std::unique_ptr<TEchoTransport> Open(uint16_t AIdentifier, int AFamily) override;
    // A helper that stopped settling its requests is killed; the next Open
    // starts a new one.
    void Abandon() override;

    // What Open would give, learnt without starting the helper: Helper when
    // it is installed with its capability.
    TIcmpAccess Probe();

    THelperChannel& Helper() noexcept { return FHelper; }
    // How the helper stands: as it ran when it was started, else as it is
    // installed.
    THelperState HelperState() const;

private:
    // A raw socket refused for want of CAP_NET_RAW stays refused: the
    // process's capabilities do not change while it runs (it never calls
    // capset). Ping sockets are asked again a second after a refusal: the
    // sysctl that grants them can change, but not between two exchanges.
    bool FRawRefused = false;
    bool FPingRefused = false;
    uint32_t FPingRefusedAt = 0;
    THelperChannel FHelper;
};
