// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The records between the window's process and the echo helper, one
// SOCK_SEQPACKET message each, of small fixed layouts: one order out and one
// reply back per echo request, besides the Ready that opens the channel.
// Numbers are stored least significant byte first; addresses in network
// order; padding bytes are zero and checked. Building and parsing are pure,
// and every length is checked before a byte is read.
//
//   order  Echo      1 0 0 0 | destination (4) | TTL (4) | limit ms (4) | ICMP echo request (8..964)
//   order  Echo6     3 0 0 0 | destination (16) | zone (4) | hop limit (4) | limit ms (4) |
//                    ICMPv6 echo request (8..964)
//   reply  Ready     0x81 0 0 0 | code (4) | identifier (2) 0 0   once, first; code 0 or socket()'s errno
//   reply  Failed    0x82 0 0 0 | code (4) | sequence (2) 0 0     sendto()'s errno
//   reply  Answer    0x83 0 0 0 | sequence (2) 0 0 | arrival ns (8) | datagram, IPv4 header first (0..1024)
//   reply  Refused   0x84 0 0 0 | reason (4) | sequence (2) 0 0   sequence 0 when the order has none
//   reply  TimedOut  0x85 0 0 0 | 0 0 0 0 | sequence (2) 0 0     no answer within the limit
//   reply  Answer6   0x86 0 0 0 | sequence (2) 0 0 | arrival ns (8) | source zone (4) |
//                    datagram, IPv6 header first (0..1024)
//
// The sequence is the one in the order's echo request (its bytes 6 and 7).
// A zone is an interface index: the one a link-local destination is reached
// through (0: none), the one a link-local source was heard on (0: none). No
// socket hands up an IPv6 header, so Answer6's is made up of what the socket
// tells (PingSocketView.h): hop limit and source, destination zeros.
// Ready's identifier is the one the helper puts into every request: 0.
// The arrival is when the kernel received the datagram, in nanoseconds of
// CLOCK_MONOTONIC (the clock both processes read), below 2^63; 0 when the
// helper could not tell.
#include <cstddef>
#include <cstdint>
#include <span>

#include "EchoWire.h"

enum class THelperRecordKind : uint8_t {
    Echo = 1,         // send this echo request; reply once about it
    Echo6 = 3,        // the same over IPv6 (2 was an order once: not taken)
    Ready = 0x81,     // once, first: whether the helper has its raw socket
    Failed = 0x82,    // the request could not be sent
    Answer = 0x83,    // the one datagram that answers the request
    Refused = 0x84,   // an order the helper did not act on
    TimedOut = 0x85,  // nothing answered the request within its limit
    Answer6 = 0x86,   // the one IPv6 datagram that answers the request
};

// Why an order was refused; nothing was sent for it.
enum class THelperRefusal : uint8_t {
    None = 0,
    BadLength = 1,         // too short, too long, or not the size its kind has
    UnknownKind = 2,       // not an order the helper takes
    BadPadding = 3,        // the bytes after the kind are not zero
    NotEchoRequest = 4,    // the ICMP message is not type 8 (ICMPv6: 128), code 0
    NotUnicast = 5,        // 0.0.0.0/8, multicast, reserved or broadcast; ::, ff00::/8, ::ffff:0:0/96
    BadTtl = 6,            // outside 1..255
    LimitTooLong = 7,      // a wait above kHelperMaxLimitMs
    SequenceInFlight = 8,  // a request with this sequence awaits its answer
    TableFull = 9,         // kHelperMaxInFlight requests await their answers
    BadZone = 10,          // a link-local destination without a zone, or a zone that names no interface
};

constexpr size_t kHelperOrderHeader = 16;   // kind, padding, destination, TTL, limit
constexpr size_t kHelperOrder6Header = 32;  // kind, padding, destination, zone, hop limit, limit
constexpr size_t kHelperMinMessage = 8;     // an ICMP header
constexpr size_t kHelperMaxMessage = 964;   // its answer under a 60-byte IP header fits 1024 bytes
constexpr size_t kHelperMaxDatagram = EchoWire::kReceiveAreaSize;
constexpr size_t kHelperStatusRecord = 12;
constexpr size_t kHelperAnswerHeader = 16;   // kind, padding, sequence, padding, arrival
constexpr size_t kHelperAnswer6Header = 20;  // the same, then the source's zone
// The longest record of each kind, and of any.
constexpr size_t kHelperMaxEchoOrder = kHelperOrderHeader + kHelperMaxMessage;
constexpr size_t kHelperMaxOrder = kHelperOrder6Header + kHelperMaxMessage;
constexpr size_t kHelperMaxAnswer = kHelperAnswerHeader + kHelperMaxDatagram;
constexpr size_t kHelperMaxReply = kHelperAnswer6Header + kHelperMaxDatagram;
constexpr uint32_t kHelperMaxLimitMs = 60000;  // the longest the helper waits for an answer
// Requests the helper tracks at once; the window's engine keeps no more than
// this in flight either.
constexpr size_t kHelperMaxInFlight = 4096;

// An order as the helper reads it. Message points into the parsed bytes.
// Sequence is filled whenever the record holds an echo request's header, so
// that a refusal can name it. Destination: the family its kind names, with
// an IPv6 destination's zone; whether that zone names an interface only the
// helper can tell.
struct THelperOrder {
    THelperRecordKind Kind = THelperRecordKind::Echo;
    THelperRefusal Refusal = THelperRefusal::None;
    TIpAddress Destination;
    uint8_t Ttl = 0;  // IPv6: the hop limit
    uint32_t LimitMs = 0;
    uint16_t Sequence = 0;
    std::span<const uint8_t> Message;
};

// A reply as the window's process reads it. Valid is false for anything that
// is not one of the reply layouts above.
struct THelperReply {
    bool Valid = false;
    THelperRecordKind Kind = THelperRecordKind::Refused;
    uint32_t Code = 0;                  // Ready, Failed: an errno; Refused: a THelperRefusal
    uint16_t Identifier = 0;            // Ready
    uint16_t Sequence = 0;              // the others
    int64_t ArrivalNs = 0;              // Answer, Answer6: monotonic nanoseconds; 0 when unknown
    uint32_t Scope = 0;                 // Answer6: the source's zone; 0 for none
    std::span<const uint8_t> Datagram;  // Answer, Answer6
};

// Orders: written into AOut, which holds kHelperMaxOrder bytes; the length.
// A message longer than kHelperMaxMessage is cut there.
size_t BuildEchoOrder(std::span<uint8_t> AOut, const uint8_t ADestination[4], uint32_t ATtl, uint32_t ALimitMs,
                      std::span<const uint8_t> AMessage);
size_t BuildEcho6Order(std::span<uint8_t> AOut, const uint8_t ADestination[16], uint32_t AZone, uint32_t AHopLimit,
                       uint32_t ALimitMs, std::span<const uint8_t> AMessage);
THelperOrder ParseHelperOrder(std::span<const uint8_t> ARecord);

// Replies. A status reply (Ready, Failed, Refused, TimedOut) carries ANumber,
// the identifier for Ready and the sequence for the others; AOut holds
// kHelperStatusRecord bytes. An answer's AOut holds kHelperMaxReply bytes; a
// datagram longer than kHelperMaxDatagram is cut there, and AArrivalNs (0 or
// more) is when it arrived. The length.
size_t BuildStatusReply(std::span<uint8_t> AOut, THelperRecordKind AKind, uint32_t ACode, uint16_t ANumber);
size_t BuildAnswerReply(std::span<uint8_t> AOut, uint16_t ASequence, int64_t AArrivalNs,
                        std::span<const uint8_t> ADatagram);
size_t BuildAnswer6Reply(std::span<uint8_t> AOut, uint16_t ASequence, int64_t AArrivalNs, uint32_t AZone,
                         std::span<const uint8_t> ADatagram);
THelperReply ParseHelperReply(std::span<const uint8_t> ARecord);

// True for an address the helper may send to: not 0.0.0.0/8, not multicast
// (224/4), not reserved or the limited broadcast (240/4).
bool IsUnicastDestination(const uint8_t AAddress[4]);
// The same over IPv6: not the unspecified address ::, not multicast
// (ff00::/8), not an IPv4-mapped address (::ffff:0:0/96, which goes over IPv4).
bool IsUnicastDestination6(const uint8_t AAddress[16]);
