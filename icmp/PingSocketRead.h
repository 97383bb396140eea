// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Reading an ICMP datagram ("ping") socket into the shape a raw socket
// delivers (see PingSocketView.h): the reply with an IPv4 header rebuilt from
// its source and TTL, and the error reports about our requests as the ICMP
// error messages they came from.
#include <cstdint>

#include "IdSocketHandle.h"

// Turns on what a ping socket needs to report like a raw one: the TTL of
// every reply and the ICMP errors about our requests.
void EnableReplyDetails(TIdSocketHandle& ASocket);

// One reply, or a report that arrived since the wait: its length, or -1.
// AErrorSeen: the wait saw an error report, which is read first. AFlags go to
// the receive of a reply (MSG_DONTWAIT: -1 with EAGAIN when none is queued).
// AArrivalNs, when given, gets the time the kernel stamped on what was read
// (monotonic ns; 0 when it has no stamp).
int ReadPingDatagram(TIdSocketHandle& ASocket, uint8_t* ABuffer, int ALength, bool AErrorSeen, int AFlags = 0,
                     int64_t* AArrivalNs = nullptr);
