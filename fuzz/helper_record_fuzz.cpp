// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// Any bytes as one record on the echo helper's channel, read both ways: as an
// order by the helper and as a reply by the window's process. Whatever is
// accepted must keep every rule of the record format and be exactly what the
// builder writes for the same fields; the bytes sit in a buffer of exactly
// their size, so a read past the end is an AddressSanitizer report.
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
    FUZZ_CHECK(order.Kind == THelperRecordKind::Echo);
    FUZZ_CHECK(order.Message.size() >= kHelperMinMessage && order.Message.size() <= kHelperMaxMessage);
    FUZZ_CHECK(order.Message[0] == 8 && order.Message[1] == 0);
    FUZZ_CHECK(order.Ttl >= 1);
    FUZZ_CHECK(order.LimitMs <= kHelperMaxLimitMs);
    FUZZ_CHECK(order.Sequence == (order.Message[6] | (order.Message[7] << 8)));
    FUZZ_CHECK(IsUnicastDestination(order.Destination));
    FUZZ_CHECK(order.Destination[0] != 0 && order.Destination[0] < 224);
    const size_t length = BuildEchoOrder(rebuilt, order.Destination, order.Ttl, order.LimitMs, order.Message);
    FUZZ_CHECK(Same(ARecord, std::span<const uint8_t>(rebuilt.data(), length)));
}

void CheckReply(const std::vector<uint8_t>& ARecord) {
    const THelperReply reply = ParseHelperReply(ARecord);
    if (!reply.Valid) return;
    std::array<uint8_t, kHelperMaxReply> rebuilt;
    size_t length = 0;
    if (reply.Kind == THelperRecordKind::Answer) {
        FUZZ_CHECK(reply.Datagram.size() <= kHelperMaxDatagram);
        FUZZ_CHECK(reply.ArrivalNs >= 0);
        length = BuildAnswerReply(rebuilt, reply.Sequence, reply.ArrivalNs, reply.Datagram);
    } else if (reply.Kind == THelperRecordKind::Ready) {
        FUZZ_CHECK(reply.Sequence == 0 && reply.ArrivalNs == 0);
        length = BuildStatusReply(rebuilt, reply.Kind, reply.Code, reply.Identifier);
    } else {
        FUZZ_CHECK(reply.Kind == THelperRecordKind::Failed || reply.Kind == THelperRecordKind::Refused ||
                   reply.Kind == THelperRecordKind::TimedOut);
        FUZZ_CHECK(reply.Identifier == 0 && reply.ArrivalNs == 0);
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
