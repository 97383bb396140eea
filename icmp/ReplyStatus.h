// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The outcome of one echo request, as the client reports it.
#include <cstdint>
#include <functional>
#include <string>

class TComponent;

enum class TReplyKind : uint8_t {
    ReplyEcho = 0,         // an echo reply from the pinged host carrying our identifier and sequence
    ReplyError = 1,        // held only while a datagram is decoded; never delivered
    ReplyTimedOut = 2,     // nothing matching within the limit
    ReplyUnreachable = 3,  // destination unreachable quoting our request
    ReplyTtlExceeded = 4,  // time exceeded quoting our request
};

struct TReplyStatus {
    int32_t ByteCount = 0;      // whole datagram, IP header included; 0 on a time-out
    std::string SourceAddress;  // dotted; "0.0.0.0" on a time-out
    uint8_t IcmpType = 0;
    uint16_t Sequence = 0;
    uint32_t RoundTripMs = 0;
    uint8_t Ttl = 0;  // of the received datagram; 0 on a time-out
    TReplyKind Kind = TReplyKind::ReplyEcho;
    // The round trip to the nanosecond, from just before the send to the
    // answer's arrival as the kernel stamped it: RoundTripMs is its whole
    // milliseconds. For readers that show less than a millisecond.
    int64_t RoundTripNs = 0;
};

using TOnReplyEvent = std::function<void(TComponent* ASender, const TReplyStatus& AReplyStatus)>;
