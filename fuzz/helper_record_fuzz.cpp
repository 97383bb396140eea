// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any bytes as one record on the echo helper's channel, read both ways: as an
// order by the helper and as a reply by the window's process. Whatever is
// accepted must keep every rule of the record format and be exactly what the
// builder writes for the same fields; the bytes sit in a buffer of exactly
// their size, so a read past the end is an AddressSanitizer report.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "HelperRecord.h"

namespace {

bool Same(std::span<const uint8_t> AOne, std::span<const uint8_t> ATwo) {
    return AOne.size() == ATwo.size() && std::equal(AOne.begin(), AOne.end(), ATwo.begin());
}

void CheckOrder(const std::vector<uint8_t>& ARecord) {
    const THelperOrder order = ParseHelperOrder(ARecord);
    if (order.Refusal != THelperRefusal::None) {
        FUZZ_CHECK(order.Message.empty());
        // A refusal names the request's sequence only when the record holds it.
        if (ARecord.size() < kHelperOrderHeader + kHelperMinMessage) FUZZ_CHECK(order.Sequence == 0);
        return;
    }
    std::array<uint8_t, kHelperMaxOrder> rebuilt;
    const uint8_t* destination = order.Destination.Bytes.data();
    FUZZ_CHECK(order.Message.size() >= kHelperMinMessage && order.Message.size() <= kHelperMaxMessage);
    FUZZ_CHECK(order.Message[1] == 0);
    FUZZ_CHECK(order.Ttl >= 1);
    FUZZ_CHECK(order.LimitMs <= kHelperMaxLimitMs);
    FUZZ_CHECK(order.Sequence == (order.Message[6] | (order.Message[7] << 8)));
    size_t length = 0;
    if (order.Kind == THelperRecordKind::Echo6) {
        FUZZ_CHECK(order.Destination.IsIpv6());
        FUZZ_CHECK(order.Message[0] == 128);
        FUZZ_CHECK(IsUnicastDestination6(destination));
        FUZZ_CHECK(destination[0] != 0xFF);
        // Not ::, not ::ffff:a.b.c.d; a link-local destination has its zone.
        const bool mapped = std::all_of(destination, destination + 10, [](uint8_t b) { return b == 0; }) &&
                            destination[10] == 0xFF && destination[11] == 0xFF;
        FUZZ_CHECK(!mapped && std::any_of(destination, destination + 16, [](uint8_t b) { return b != 0; }));
        if (destination[0] == 0xFE && (destination[1] & 0xC0) == 0x80) FUZZ_CHECK(order.Destination.Scope != 0);
        length =
            BuildEcho6Order(rebuilt, destination, order.Destination.Scope, order.Ttl, order.LimitMs, order.Message);
    } else {
        FUZZ_CHECK(order.Kind == THelperRecordKind::Echo);
        FUZZ_CHECK(!order.Destination.IsIpv6() && order.Destination.Scope == 0);
        FUZZ_CHECK(order.Message[0] == 8);
        FUZZ_CHECK(IsUnicastDestination(destination));
        FUZZ_CHECK(destination[0] != 0 && destination[0] < 224);
        length = BuildEchoOrder(rebuilt, destination, order.Ttl, order.LimitMs, order.Message);
    }
    FUZZ_CHECK(Same(ARecord, std::span<const uint8_t>(rebuilt.data(), length)));
}

void CheckReply(const std::vector<uint8_t>& ARecord) {
    const THelperReply reply = ParseHelperReply(ARecord);
    if (!reply.Valid) return;
    std::array<uint8_t, kHelperMaxReply> rebuilt;
    size_t length = 0;
    if (reply.Kind == THelperRecordKind::Answer) {
        FUZZ_CHECK(reply.Datagram.size() <= kHelperMaxDatagram);
        FUZZ_CHECK(reply.ArrivalNs >= 0 && reply.Scope == 0);
        length = BuildAnswerReply(rebuilt, reply.Sequence, reply.ArrivalNs, reply.Datagram);
    } else if (reply.Kind == THelperRecordKind::Answer6) {
        FUZZ_CHECK(reply.Datagram.size() <= kHelperMaxDatagram);
        FUZZ_CHECK(reply.ArrivalNs >= 0);
        length = BuildAnswer6Reply(rebuilt, reply.Sequence, reply.ArrivalNs, reply.Scope, reply.Datagram);
    } else if (reply.Kind == THelperRecordKind::Ready) {
        FUZZ_CHECK(reply.Sequence == 0 && reply.ArrivalNs == 0 && reply.Scope == 0);
        length = BuildStatusReply(rebuilt, reply.Kind, reply.Code, reply.Identifier);
    } else {
        FUZZ_CHECK(reply.Kind == THelperRecordKind::Failed || reply.Kind == THelperRecordKind::Refused ||
                   reply.Kind == THelperRecordKind::TimedOut);
        FUZZ_CHECK(reply.Identifier == 0 && reply.ArrivalNs == 0 && reply.Scope == 0);
        if (reply.Kind == THelperRecordKind::TimedOut) FUZZ_CHECK(reply.Code == 0);
        length = BuildStatusReply(rebuilt, reply.Kind, reply.Code, reply.Sequence);
    }
    FUZZ_CHECK(Same(ARecord, std::span<const uint8_t>(rebuilt.data(), length)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::vector<uint8_t> record(AData, AData + ASize);
    CheckOrder(record);
    CheckReply(record);
    return 0;
}
