// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The records between the window's process and the echo helper, one
// SOCK_SEQPACKET message each, of small fixed layouts. Numbers are stored
// least significant byte first; addresses in network order. Building and
// parsing are pure, and every length is checked before a byte is read.
//
//   order  Echo        1 0 0 0 | destination (4) | TTL (4) | ICMP echo request (8..964)
//   order  EndExchange 2 0 0 0
//   reply  Ready       0x81 0 0 0 | code (4) | 0 0 0 0      code: 0, or socket()'s errno
//   reply  Sent        0x82 0 0 0 | code (4) | identifier (2) 0 0   code: 0, or sendto()'s errno
//   reply  Refused     0x84 0 0 0 | reason (4) | 0 0 0 0
//   reply  Answer      0x83 0 0 0 | received IPv4 datagram (0..1024)
#include <cstddef>
#include <cstdint>
#include <span>

enum class THelperRecordKind : uint8_t {
    Echo = 1,         // send this echo request, then hand back its answers
    EndExchange = 2,  // the exchange is over: hand back nothing more
    Ready = 0x81,     // once, first: whether the helper has its raw socket
    Sent = 0x82,      // the outcome of an Echo order
    Answer = 0x83,    // a datagram that answers the request in flight
    Refused = 0x84,   // an order the helper did not act on
};

// Why an order was refused; nothing was sent for it.
enum class THelperRefusal : uint8_t {
    None = 0,
    BadLength = 1,       // too short, too long, or not the size its kind has
    UnknownKind = 2,     // not an order the helper takes
    BadPadding = 3,      // the bytes after the kind are not zero
    NotEchoRequest = 4,  // the ICMP message is not type 8, code 0
    NotUnicast = 5,      // 0.0.0.0/8, multicast, reserved or broadcast
    BadTtl = 6,          // outside 1..255
};

constexpr size_t kHelperOrderHeader = 12;    // kind, padding, destination, TTL
constexpr size_t kHelperMinMessage = 8;      // an ICMP header
constexpr size_t kHelperMaxMessage = 964;    // its answer under a 60-byte IP header fits 1024 bytes
constexpr size_t kHelperMaxDatagram = 1024;  // the client's receive area
constexpr size_t kHelperStatusRecord = 12;
constexpr size_t kHelperMaxOrder = kHelperOrderHeader + kHelperMaxMessage;
constexpr size_t kHelperMaxReply = 4 + kHelperMaxDatagram;

// An order as the helper reads it. Message points into the parsed bytes.
struct THelperOrder {
    THelperRecordKind Kind = THelperRecordKind::EndExchange;
    THelperRefusal Refusal = THelperRefusal::None;
    uint8_t Destination[4] = {0, 0, 0, 0};
    uint8_t Ttl = 0;
    std::span<const uint8_t> Message;
};

// A reply as the window's process reads it. Valid is false for anything that
// is not one of the reply layouts above.
struct THelperReply {
    bool Valid = false;
    THelperRecordKind Kind = THelperRecordKind::Refused;
    uint32_t Code = 0;
    uint16_t Identifier = 0;
    std::span<const uint8_t> Datagram;
};

// Orders: written into AOut, which holds kHelperMaxOrder bytes; the length.
size_t BuildEchoOrder(std::span<uint8_t> AOut, const uint8_t ADestination[4], uint32_t ATtl,
                      std::span<const uint8_t> AMessage);
size_t BuildEndOrder(std::span<uint8_t> AOut);
THelperOrder ParseHelperOrder(std::span<const uint8_t> ARecord);

// Replies: AOut holds kHelperMaxReply bytes; a datagram longer than
// kHelperMaxDatagram is cut there. The length.
size_t BuildStatusReply(std::span<uint8_t> AOut, THelperRecordKind AKind, uint32_t ACode, uint16_t AIdentifier = 0);
size_t BuildAnswerReply(std::span<uint8_t> AOut, std::span<const uint8_t> ADatagram);
THelperReply ParseHelperReply(std::span<const uint8_t> ARecord);

// True for an address the helper may send to: not 0.0.0.0/8, not multicast
// (224/4), not reserved or the limited broadcast (240/4).
bool IsUnicastDestination(const uint8_t AAddress[4]);
