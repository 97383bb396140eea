// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperRecord.h"

#include <algorithm>
#include <cstring>

#include "EchoWire.h"

using EchoWire::Load16;
using EchoWire::Load32;
using EchoWire::Store;

namespace {

constexpr size_t kDestinationAt = 4;
constexpr size_t kTtlAt = 8;
constexpr size_t kLimitAt = 12;
constexpr size_t kZone6At = 20;  // Echo6, after the 16-byte destination
constexpr size_t kHopLimit6At = 24;
constexpr size_t kLimit6At = 28;
constexpr size_t kCodeAt = 4;    // status replies
constexpr size_t kNumberAt = 8;  // status replies: identifier or sequence
constexpr size_t kAnswerSequenceAt = 4;
constexpr size_t kAnswerArrivalAt = 8;
constexpr size_t kAnswerZoneAt = 16;  // Answer6

// Kind byte, then three zero bytes.
void PutKind(std::span<uint8_t> AOut, THelperRecordKind AKind) {
    AOut[0] = static_cast<uint8_t>(AKind);
    AOut[1] = AOut[2] = AOut[3] = 0;
}

bool ZeroPadding(std::span<const uint8_t> ARecord) { return ARecord[1] == 0 && ARecord[2] == 0 && ARecord[3] == 0; }

// Two zero bytes after a 16-bit number at AAt.
bool ZeroAfterNumber(std::span<const uint8_t> ARecord, size_t AAt) {
    return ARecord[AAt + 2] == 0 && ARecord[AAt + 3] == 0;
}

THelperOrder Refuse(THelperOrder AOrder, THelperRefusal AWhy) {
    AOrder.Refusal = AWhy;
    AOrder.Message = {};
    return AOrder;
}

// Kind byte and padding, the sequence and its padding, and the arrival: what
// both answers start with.
void PutAnswerStart(std::span<uint8_t> AOut, THelperRecordKind AKind, uint16_t ASequence, int64_t AArrivalNs) {
    PutKind(AOut, AKind);
    Store(AOut, kAnswerSequenceAt, ASequence, 2);
    AOut[kAnswerSequenceAt + 2] = AOut[kAnswerSequenceAt + 3] = 0;
    const auto arrival = static_cast<uint64_t>(std::max<int64_t>(AArrivalNs, 0));
    Store(AOut, kAnswerArrivalAt, static_cast<uint32_t>(arrival), 4);
    Store(AOut, kAnswerArrivalAt + 4, static_cast<uint32_t>(arrival >> 32), 4);
}

// The sequence and arrival of an answer whose length is checked to hold its
// header; false when they break the layout.
bool TakeAnswerStart(std::span<const uint8_t> ARecord, THelperReply& AReply) {
    if (!ZeroAfterNumber(ARecord, kAnswerSequenceAt)) return false;
    AReply.Sequence = Load16(ARecord, kAnswerSequenceAt);
    const uint64_t arrival =
        Load32(ARecord, kAnswerArrivalAt) | (static_cast<uint64_t>(Load32(ARecord, kAnswerArrivalAt + 4)) << 32);
    // No clock reading reaches 2^63 ns (292 years).
    if (arrival >> 63) return false;
    AReply.ArrivalNs = static_cast<int64_t>(arrival);
    return true;
}

// The checks an echo request's order passes once its length and padding are
// known good, for either family; AOrder holds the destination.
THelperOrder CheckEchoOrder(THelperOrder AOrder, std::span<const uint8_t> AMessage, uint32_t ATtl) {
    const bool ipv6 = AOrder.Destination.IsIpv6();
    const uint8_t type = ipv6 ? EchoWire::kEchoRequest6 : EchoWire::kEchoRequest;
    if (AMessage[0] != type || AMessage[1] != 0) return Refuse(AOrder, THelperRefusal::NotEchoRequest);
    const uint8_t* address = AOrder.Destination.Bytes.data();
    if (!(ipv6 ? IsUnicastDestination6(address) : IsUnicastDestination(address)))
        return Refuse(AOrder, THelperRefusal::NotUnicast);
    // Which of the host's links a link-local address is on, only its zone says.
    if (AOrder.Destination.IsLinkLocal() && AOrder.Destination.Scope == 0)
        return Refuse(AOrder, THelperRefusal::BadZone);
    if (ATtl < 1 || ATtl > 255) return Refuse(AOrder, THelperRefusal::BadTtl);
    if (AOrder.LimitMs > kHelperMaxLimitMs) return Refuse(AOrder, THelperRefusal::LimitTooLong);
    AOrder.Ttl = static_cast<uint8_t>(ATtl);
    AOrder.Message = AMessage;
    return AOrder;
}

THelperOrder ParseEcho6Order(std::span<const uint8_t> ARecord) {
    THelperOrder order;
    order.Kind = THelperRecordKind::Echo6;
    if (ARecord.size() >= kHelperOrder6Header + kHelperMinMessage)
        order.Sequence = Load16(ARecord, kHelperOrder6Header + EchoWire::kSequenceAt);
    if (!ZeroPadding(ARecord)) return Refuse(order, THelperRefusal::BadPadding);
    if (ARecord.size() < kHelperOrder6Header + kHelperMinMessage || ARecord.size() > kHelperMaxOrder)
        return Refuse(order, THelperRefusal::BadLength);
    order.Destination = TIpAddress::Ipv6(&ARecord[kDestinationAt], Load32(ARecord, kZone6At));
    order.LimitMs = Load32(ARecord, kLimit6At);
    return CheckEchoOrder(order, ARecord.subspan(kHelperOrder6Header), Load32(ARecord, kHopLimit6At));
}

bool IsStatusKind(uint8_t AKind) {
    switch (static_cast<THelperRecordKind>(AKind)) {
    case THelperRecordKind::Ready:
    case THelperRecordKind::Failed:
    case THelperRecordKind::Refused:
    case THelperRecordKind::TimedOut: return true;
    default: return false;
    }
}

}  // namespace

bool IsUnicastDestination(const uint8_t AAddress[4]) { return AAddress[0] != 0 && AAddress[0] < 224; }

bool IsUnicastDestination6(const uint8_t AAddress[16]) {
    static constexpr uint8_t kUnspecified[16] = {};
    static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return AAddress[0] != 0xFF && std::memcmp(AAddress, kUnspecified, 16) != 0 &&
           std::memcmp(AAddress, kMappedPrefix, sizeof kMappedPrefix) != 0;
}

size_t BuildEchoOrder(std::span<uint8_t> AOut, const uint8_t ADestination[4], uint32_t ATtl, uint32_t ALimitMs,
                      std::span<const uint8_t> AMessage) {
    const size_t message = std::min(AMessage.size(), kHelperMaxMessage);
    PutKind(AOut, THelperRecordKind::Echo);
    std::memcpy(&AOut[kDestinationAt], ADestination, 4);
    Store(AOut, kTtlAt, ATtl, 4);
    Store(AOut, kLimitAt, ALimitMs, 4);
    if (message > 0) std::memcpy(&AOut[kHelperOrderHeader], AMessage.data(), message);
    return kHelperOrderHeader + message;
}

size_t BuildEcho6Order(std::span<uint8_t> AOut, const uint8_t ADestination[16], uint32_t AZone, uint32_t AHopLimit,
                       uint32_t ALimitMs, std::span<const uint8_t> AMessage) {
    const size_t message = std::min(AMessage.size(), kHelperMaxMessage);
    PutKind(AOut, THelperRecordKind::Echo6);
    std::memcpy(&AOut[kDestinationAt], ADestination, 16);
    Store(AOut, kZone6At, AZone, 4);
    Store(AOut, kHopLimit6At, AHopLimit, 4);
    Store(AOut, kLimit6At, ALimitMs, 4);
    if (message > 0) std::memcpy(&AOut[kHelperOrder6Header], AMessage.data(), message);
    return kHelperOrder6Header + message;
}

THelperOrder ParseHelperOrder(std::span<const uint8_t> ARecord) {
    THelperOrder order;
    if (ARecord.size() < 4) return Refuse(order, THelperRefusal::BadLength);
    if (ARecord[0] == static_cast<uint8_t>(THelperRecordKind::Echo6)) return ParseEcho6Order(ARecord);
    if (ARecord[0] != static_cast<uint8_t>(THelperRecordKind::Echo)) return Refuse(order, THelperRefusal::UnknownKind);
    // Whatever else is wrong, a refusal names the request when there is one.
    if (ARecord.size() >= kHelperOrderHeader + kHelperMinMessage)
        order.Sequence = Load16(ARecord, kHelperOrderHeader + EchoWire::kSequenceAt);
    if (!ZeroPadding(ARecord)) return Refuse(order, THelperRefusal::BadPadding);
    if (ARecord.size() < kHelperOrderHeader + kHelperMinMessage || ARecord.size() > kHelperMaxEchoOrder)
        return Refuse(order, THelperRefusal::BadLength);
    order.Destination = TIpAddress::Ipv4(EchoWire::LoadAddress(ARecord, kDestinationAt));
    order.LimitMs = Load32(ARecord, kLimitAt);
    return CheckEchoOrder(order, ARecord.subspan(kHelperOrderHeader), Load32(ARecord, kTtlAt));
}

size_t BuildStatusReply(std::span<uint8_t> AOut, THelperRecordKind AKind, uint32_t ACode, uint16_t ANumber) {
    PutKind(AOut, AKind);
    Store(AOut, kCodeAt, ACode, 4);
    Store(AOut, kNumberAt, ANumber, 2);
    AOut[kNumberAt + 2] = AOut[kNumberAt + 3] = 0;
    return kHelperStatusRecord;
}

size_t BuildAnswerReply(std::span<uint8_t> AOut, uint16_t ASequence, int64_t AArrivalNs,
                        std::span<const uint8_t> ADatagram) {
    const size_t datagram = std::min(ADatagram.size(), kHelperMaxDatagram);
    PutAnswerStart(AOut, THelperRecordKind::Answer, ASequence, AArrivalNs);
    if (datagram > 0) std::memcpy(&AOut[kHelperAnswerHeader], ADatagram.data(), datagram);
    return kHelperAnswerHeader + datagram;
}

size_t BuildAnswer6Reply(std::span<uint8_t> AOut, uint16_t ASequence, int64_t AArrivalNs, uint32_t AZone,
                         std::span<const uint8_t> ADatagram) {
    const size_t datagram = std::min(ADatagram.size(), kHelperMaxDatagram);
    PutAnswerStart(AOut, THelperRecordKind::Answer6, ASequence, AArrivalNs);
    Store(AOut, kAnswerZoneAt, AZone, 4);
    if (datagram > 0) std::memcpy(&AOut[kHelperAnswer6Header], ADatagram.data(), datagram);
    return kHelperAnswer6Header + datagram;
}

THelperReply ParseHelperReply(std::span<const uint8_t> ARecord) {
    THelperReply reply;
    if (ARecord.size() < 4 || !ZeroPadding(ARecord)) return reply;
    const uint8_t kind = ARecord[0];
    if (kind == static_cast<uint8_t>(THelperRecordKind::Answer)) {
        if (ARecord.size() < kHelperAnswerHeader || ARecord.size() > kHelperMaxAnswer) return reply;
        if (!TakeAnswerStart(ARecord, reply)) return reply;
        reply.Datagram = ARecord.subspan(kHelperAnswerHeader);
    } else if (kind == static_cast<uint8_t>(THelperRecordKind::Answer6)) {
        if (ARecord.size() < kHelperAnswer6Header || ARecord.size() > kHelperMaxReply) return reply;
        if (!TakeAnswerStart(ARecord, reply)) return reply;
        reply.Scope = Load32(ARecord, kAnswerZoneAt);
        reply.Datagram = ARecord.subspan(kHelperAnswer6Header);
    } else if (IsStatusKind(kind)) {
        if (ARecord.size() != kHelperStatusRecord || !ZeroAfterNumber(ARecord, kNumberAt)) return reply;
        reply.Code = Load32(ARecord, kCodeAt);
        // A time-out has no code to give.
        if (kind == static_cast<uint8_t>(THelperRecordKind::TimedOut) && reply.Code != 0) return reply;
        const uint16_t number = Load16(ARecord, kNumberAt);
        if (kind == static_cast<uint8_t>(THelperRecordKind::Ready)) {
            reply.Identifier = number;
        } else {
            reply.Sequence = number;
        }
    } else {
        return reply;
    }
    reply.Kind = static_cast<THelperRecordKind>(kind);
    reply.Valid = true;
    return reply;
}
