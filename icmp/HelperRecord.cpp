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
constexpr size_t kCodeAt = 4;    // status replies
constexpr size_t kNumberAt = 8;  // status replies: identifier or sequence
constexpr size_t kAnswerSequenceAt = 4;
constexpr size_t kAnswerArrivalAt = 8;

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

THelperOrder ParseHelperOrder(std::span<const uint8_t> ARecord) {
    THelperOrder order;
    if (ARecord.size() < 4) return Refuse(order, THelperRefusal::BadLength);
    if (ARecord[0] != static_cast<uint8_t>(THelperRecordKind::Echo)) return Refuse(order, THelperRefusal::UnknownKind);
    // Whatever else is wrong, a refusal names the request when there is one.
    if (ARecord.size() >= kHelperOrderHeader + kHelperMinMessage)
        order.Sequence = Load16(ARecord, kHelperOrderHeader + EchoWire::kSequenceAt);
    if (!ZeroPadding(ARecord)) return Refuse(order, THelperRefusal::BadPadding);
    if (ARecord.size() < kHelperOrderHeader + kHelperMinMessage || ARecord.size() > kHelperMaxOrder)
        return Refuse(order, THelperRefusal::BadLength);
    std::memcpy(order.Destination, &ARecord[kDestinationAt], 4);
    const uint32_t ttl = Load32(ARecord, kTtlAt);
    order.LimitMs = Load32(ARecord, kLimitAt);
    const auto message = ARecord.subspan(kHelperOrderHeader);
    if (message[0] != EchoWire::kEchoRequest || message[1] != 0) return Refuse(order, THelperRefusal::NotEchoRequest);
    if (!IsUnicastDestination(order.Destination)) return Refuse(order, THelperRefusal::NotUnicast);
    if (ttl < 1 || ttl > 255) return Refuse(order, THelperRefusal::BadTtl);
    if (order.LimitMs > kHelperMaxLimitMs) return Refuse(order, THelperRefusal::LimitTooLong);
    order.Ttl = static_cast<uint8_t>(ttl);
    order.Message = message;
    return order;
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
    PutKind(AOut, THelperRecordKind::Answer);
    Store(AOut, kAnswerSequenceAt, ASequence, 2);
    AOut[kAnswerSequenceAt + 2] = AOut[kAnswerSequenceAt + 3] = 0;
    const auto arrival = static_cast<uint64_t>(std::max<int64_t>(AArrivalNs, 0));
    Store(AOut, kAnswerArrivalAt, static_cast<uint32_t>(arrival), 4);
    Store(AOut, kAnswerArrivalAt + 4, static_cast<uint32_t>(arrival >> 32), 4);
    if (datagram > 0) std::memcpy(&AOut[kHelperAnswerHeader], ADatagram.data(), datagram);
    return kHelperAnswerHeader + datagram;
}

THelperReply ParseHelperReply(std::span<const uint8_t> ARecord) {
    THelperReply reply;
    if (ARecord.size() < 4 || !ZeroPadding(ARecord)) return reply;
    const uint8_t kind = ARecord[0];
    if (kind == static_cast<uint8_t>(THelperRecordKind::Answer)) {
        if (ARecord.size() < kHelperAnswerHeader || ARecord.size() > kHelperMaxReply) return reply;
        if (!ZeroAfterNumber(ARecord, kAnswerSequenceAt)) return reply;
        reply.Sequence = Load16(ARecord, kAnswerSequenceAt);
        const uint64_t arrival =
            Load32(ARecord, kAnswerArrivalAt) | (static_cast<uint64_t>(Load32(ARecord, kAnswerArrivalAt + 4)) << 32);
        // No clock reading reaches 2^63 ns (292 years).
        if (arrival >> 63) return reply;
        reply.ArrivalNs = static_cast<int64_t>(arrival);
        reply.Datagram = ARecord.subspan(kHelperAnswerHeader);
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
