// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The helper's main loop: takes orders from the channel as fast as its rate
// ceiling allows, sends each echo request on the raw socket, and replies once
// about each: the one datagram that answers it with the time it arrived, a
// time-out at its deadline, or why it was not sent.
#include <cstddef>
#include <cstdint>

#include "HelperRecord.h"
#include "OrderRate.h"
#include "RequestTable.h"

class TEchoService {
public:
    // AChannel: the window's end of the socket pair; ARaw: the raw ICMP
    // socket, with the identifier filter attached, receive stamps on, and
    // every ICMP type blocked: passing nothing yet.
    TEchoService(int AChannel, int ARaw, uint16_t AIdentifier);
    // Runs until the channel closes, is half-closed or fails; the exit status.
    int Run();

private:
    void TakeOrders();
    void Serve(const THelperOrder& AOrder);
    // The send itself: 0, or the errno of what failed.
    int Send(const THelperOrder& AOrder, std::span<const uint8_t> AMessage);
    void ForwardAnswers();
    void ExpireDue(int64_t ANowNs);
    // The request is answered or given up: its entry goes.
    void Settled(uint16_t ASequence);
    void Quiet();
    void Status(THelperRecordKind AKind, uint32_t ACode, uint16_t ASequence);
    void Reply(const uint8_t* ARecord, size_t ALength);

    int FChannel;
    int FRaw;
    uint16_t FIdentifier;  // put into every request, LSB first like the client's
    int FTtl = -1;         // the raw socket's IP_TTL; -1 until the first order sets it
    bool FGone = false;    // the window's end is closed or failed
    // The socket passes the types that can answer a request (from the first
    // request on) until it has been idle for a while; then it is blocked and
    // emptied again (Quiet), at FQuietAt.
    bool FOpen = false;
    int64_t FQuietAt = 0;
    TOrderRate FRate;
    TRequestTable FInFlight;
};
