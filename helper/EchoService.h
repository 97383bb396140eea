// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The helper's main loop: takes orders from the channel, sends echo requests
// on the raw socket, and hands back only the datagrams that answer the
// request in flight.
#include <cstddef>
#include <cstdint>

#include "IcmpPacket.h"

class TEchoService {
public:
    // AChannel: the window's end of the socket pair; ARaw: the raw ICMP
    // socket, with the identifier filter attached and every ICMP type
    // blocked: passing nothing yet.
    TEchoService(int AChannel, int ARaw, uint16_t AIdentifier);
    // Runs until the channel closes; the exit status.
    int Run();

private:
    // False when the channel is gone.
    bool TakeOrder(bool AHangUp);
    void Send(const struct THelperOrder& AOrder);
    void EndExchange();
    void ForwardAnswers();
    void Reply(const uint8_t* ARecord, size_t ALength);

    int FChannel;
    int FRaw;
    uint16_t FIdentifier;  // put into every request, LSB first like the client's
    bool FInFlight = false;
    uint16_t FSequence = 0;
    TIpv4Address FTarget{};  // where the request in flight went
};
