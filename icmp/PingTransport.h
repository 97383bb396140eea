// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Echo requests over an ICMP datagram ("ping") socket, which Linux grants to
// the groups in net.ipv4.ping_group_range. The kernel puts its own identifier
// (the socket's port) into every request and hands this socket only the
// replies that carry it; its error reports come through the error queue. Both
// are handed up in the shape a raw socket delivers (PingSocketRead.h).
#include <array>
#include <cstdint>

#include "EchoTransport.h"
#include "IdSocketHandle.h"

class TPingTransport : public TEchoTransport {
public:
    // Opens the socket of AFamily (AF_INET, AF_INET6; one range of groups
    // grants both); 0, or the errno of the refusal.
    int Open(int AFamily = AF_INET);

    TIcmpAccess Kind() const noexcept override { return TIcmpAccess::Datagram; }
    void SetTtl(int ATtl) override;
    uint16_t Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) override;
    bool Wait(int AMilliseconds) override;
    bool Receive(TEchoEvent& AEvent) override;
    int Handle() const noexcept override { return FSocket.Handle(); }

private:
    // One read of either queue: the length written to FArea, 0 for an empty
    // error queue, -1 with errno set for a failed read.
    int Read(bool AErrorSeen, int64_t& AArrivalNs, uint32_t& AScope);

    TIdSocketHandle FSocket;
    bool FIpv6 = false;
    int FTtl = -1;  // as last set on the socket; -1 before
    bool FIdentifierKnown = false;
    uint16_t FIdentifier = 0;
    // Reports may wait in the error queue: a wait saw one, or one was read
    // and more may follow it. Cleared when a look at the queue finds none.
    bool FReportsMayWait = false;
    bool FRepliesNext = false;  // the last read was a report: the replies' turn
    int FSent = 0;              // requests sent on this socket
    std::array<uint8_t, EchoWire::kReceiveAreaSize> FArea{};
};
