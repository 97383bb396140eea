// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "HelperRecord.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kEchoRequest = 8;

uint32_t LsbFirst32(std::span<const uint8_t> ABytes, size_t AAt) {
    return static_cast<uint32_t>(ABytes[AAt]) | (static_cast<uint32_t>(ABytes[AAt + 1]) << 8) |
           (static_cast<uint32_t>(ABytes[AAt + 2]) << 16) | (static_cast<uint32_t>(ABytes[AAt + 3]) << 24);
}

void StoreLsbFirst(std::span<uint8_t> AOut, size_t AAt, uint32_t AValue, size_t ABytes) {
    for (size_t i = 0; i < ABytes; ++i) AOut[AAt + i] = static_cast<uint8_t>(AValue >> (8 * i));
}

// Kind byte, then three zero bytes.
size_t PutKind(std::span<uint8_t> AOut, THelperRecordKind AKind) {
    AOut[0] = static_cast<uint8_t>(AKind);
    AOut[1] = AOut[2] = AOut[3] = 0;
    return 4;
}

bool ZeroPadding(std::span<const uint8_t> ARecord) { return ARecord[1] == 0 && ARecord[2] == 0 && ARecord[3] == 0; }

THelperOrder Refuse(THelperOrder AOrder, THelperRefusal AWhy) {
    AOrder.Refusal = AWhy;
    AOrder.Message = {};
    return AOrder;
}

}  // namespace

bool IsUnicastDestination(const uint8_t AAddress[4]) { return AAddress[0] != 0 && AAddress[0] < 224; }

size_t BuildEchoOrder(std::span<uint8_t> AOut, const uint8_t ADestination[4], uint32_t ATtl,
                      std::span<const uint8_t> AMessage) {
    const size_t message = std::min(AMessage.size(), kHelperMaxMessage);
    PutKind(AOut, THelperRecordKind::Echo);
    std::memcpy(&AOut[4], ADestination, 4);
    StoreLsbFirst(AOut, 8, ATtl, 4);
    if (message > 0) std::memcpy(&AOut[kHelperOrderHeader], AMessage.data(), message);
    return kHelperOrderHeader + message;
}

size_t BuildEndOrder(std::span<uint8_t> AOut) { return PutKind(AOut, THelperRecordKind::EndExchange); }

THelperOrder ParseHelperOrder(std::span<const uint8_t> ARecord) {
    THelperOrder order;
    if (ARecord.size() < 4) return Refuse(order, THelperRefusal::BadLength);
    const uint8_t kind = ARecord[0];
    if (kind != static_cast<uint8_t>(THelperRecordKind::Echo) &&
        kind != static_cast<uint8_t>(THelperRecordKind::EndExchange))
        return Refuse(order, THelperRefusal::UnknownKind);
    order.Kind = static_cast<THelperRecordKind>(kind);
    if (!ZeroPadding(ARecord)) return Refuse(order, THelperRefusal::BadPadding);
    if (order.Kind == THelperRecordKind::EndExchange)
        return ARecord.size() == 4 ? order : Refuse(order, THelperRefusal::BadLength);

    if (ARecord.size() < kHelperOrderHeader + kHelperMinMessage || ARecord.size() > kHelperMaxOrder)
        return Refuse(order, THelperRefusal::BadLength);
    std::memcpy(order.Destination, &ARecord[4], 4);
    const uint32_t ttl = LsbFirst32(ARecord, 8);
    const auto message = ARecord.subspan(kHelperOrderHeader);
    if (message[0] != kEchoRequest || message[1] != 0) return Refuse(order, THelperRefusal::NotEchoRequest);
    if (!IsUnicastDestination(order.Destination)) return Refuse(order, THelperRefusal::NotUnicast);
    if (ttl < 1 || ttl > 255) return Refuse(order, THelperRefusal::BadTtl);
    order.Ttl = static_cast<uint8_t>(ttl);
    order.Message = message;
    return order;
}

size_t BuildStatusReply(std::span<uint8_t> AOut, THelperRecordKind AKind, uint32_t ACode, uint16_t AIdentifier) {
    PutKind(AOut, AKind);
    StoreLsbFirst(AOut, 4, ACode, 4);
    StoreLsbFirst(AOut, 8, AIdentifier, 2);
    AOut[10] = AOut[11] = 0;
    return kHelperStatusRecord;
}

size_t BuildAnswerReply(std::span<uint8_t> AOut, std::span<const uint8_t> ADatagram) {
    const size_t datagram = std::min(ADatagram.size(), kHelperMaxDatagram);
    PutKind(AOut, THelperRecordKind::Answer);
    if (datagram > 0) std::memcpy(&AOut[4], ADatagram.data(), datagram);
    return 4 + datagram;
}

THelperReply ParseHelperReply(std::span<const uint8_t> ARecord) {
    THelperReply reply;
    if (ARecord.size() < 4 || !ZeroPadding(ARecord)) return reply;
    const auto kind = static_cast<THelperRecordKind>(ARecord[0]);
    switch (kind) {
    case THelperRecordKind::Answer:
        if (ARecord.size() > kHelperMaxReply) return reply;
        reply.Datagram = ARecord.subspan(4);
        break;
    case THelperRecordKind::Ready:
    case THelperRecordKind::Sent:
    case THelperRecordKind::Refused:
        if (ARecord.size() != kHelperStatusRecord || ARecord[10] != 0 || ARecord[11] != 0) return reply;
        reply.Code = LsbFirst32(ARecord, 4);
        reply.Identifier = static_cast<uint16_t>(ARecord[8] | (ARecord[9] << 8));
        break;
    default: return reply;
    }
    reply.Kind = kind;
    reply.Valid = true;
    return reply;
}
