// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Reading ICMPv6 sockets, raw and ping alike. Neither hands up an IPv6
// header: the message comes alone, its source as the peer's address and its
// hop limit as ancillary data. What is read is handed up as a datagram with
// an IPv6 header made up of those details (PingSocketView.h), so that one
// decoder judges it. The source's zone (for a link-local source, the
// interface it came in on) goes beside it.
#include <cstdint>

#include "IdSocketHandle.h"

// Asks an ICMPv6 socket for what the reads below need: the hop limit of what
// arrives, the address a report was sent to, the receive time, and for a
// ping socket (AErrorQueue) the error queue. A raw socket reads the errors
// themselves: with the queue asked for, each error about one of its requests
// would also fail its next receive. Best effort: what is refused is left out.
void EnableIcmp6Details(TIdSocketHandle& ASocket, bool AErrorQueue);

struct TIcmp6Read {
    int Length = -1;        // of the datagram written; -1 when nothing was read (errno set)
    int64_t ArrivalNs = 0;  // 0 when the kernel did not stamp it
    uint32_t Scope = 0;     // the source's zone, as the kernel gives it
};

// One message from the socket's data queue (AFlags: MSG_DONTWAIT...), as an
// IPv6 datagram in ABuffer.
TIcmp6Read ReadIcmp6Datagram(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength, int AFlags);

// One report from a ping socket's error queue, as the ICMPv6 error datagram
// that carried it (its quote made up of the request and the addresses it
// went between). Length 0 when the queue is empty; a bare IPv6 header (which
// no reader takes for an answer) for a report that did not come from the
// network.
TIcmp6Read ReadIcmp6Report(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength);
