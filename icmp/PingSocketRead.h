// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// Reading an ICMP datagram ("ping") socket into the shape a raw socket
// delivers (see PingSocketView.h): the reply with an IPv4 header rebuilt from
// its source and TTL, and the error reports about our requests as the ICMP
// error messages they came from.
#include <cerrno>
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

// The order a ping socket's two queues are read in, whatever the family: a
// report the wait saw comes first (while it waits, a plain receive would fail
// with its error code instead of reading it), then a reply; a report that
// came in after the wait fails that receive and is read instead.
// AReadReport gives a length, 0 for an empty queue; AReadReply a length, or -1
// with errno set. The length, or -1 with the reply's errno.
template <typename TReadReport, typename TReadReply>
int ReadReportOrReply(bool AErrorSeen, TReadReport AReadReport, TReadReply AReadReply) {
    if (AErrorSeen) {
        const int report = AReadReport();
        if (report != 0) return report;
    }
    const int reply = AReadReply();
    if (reply >= 0) return reply;
    const int code = errno;
    const int report = AReadReport();
    errno = code;
    return report != 0 ? report : -1;
}
