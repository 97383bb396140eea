// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Echo requests over a raw ICMP or ICMPv6 socket of this process's own.
#include <array>
#include <cstdint>

#include "EchoTransport.h"
#include "IdSocketHandle.h"

class TRawTransport : public TEchoTransport {
public:
    // Opens the socket of AFamily (AF_INET, AF_INET6); 0, or the errno of the
    // refusal. AIdentifier: the one every request of ours carries, by which
    // the kernel filter keeps what answers them.
    int Open(uint16_t AIdentifier, int AFamily = AF_INET);

    TIcmpAccess Kind() const noexcept override { return TIcmpAccess::Raw; }
    void SetTtl(int ATtl) override;
    uint16_t Send(const TIpAddress& ATarget, std::span<const uint8_t> ARequest, int ALimitMs) override;
    bool Wait(int AMilliseconds) override;
    bool Receive(TEchoEvent& AEvent) override;
    int Handle() const noexcept override { return FSocket.Handle(); }

private:
    TIdSocketHandle FSocket;
    bool FIpv6 = false;
    int FTtl = -1;  // as last set on the socket; -1 before
    uint16_t FIdentifier = 0;
    bool FFilterDue = false;
    int FSent = 0;  // requests sent on this socket
    std::array<uint8_t, EchoWire::kReceiveAreaSize> FArea{};
};
