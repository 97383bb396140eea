// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The echo requests the helper has sent and not yet settled, keyed by their
// sequence and ordered by deadline: a binary heap of at most
// kHelperMaxInFlight entries in a fixed array, with the heap position of
// every sequence beside it, so that finding, adding and removing take no
// allocation and no more than a logarithm of the table's size.
#include <array>
#include <cstddef>
#include <cstdint>

#include "HelperRecord.h"
#include "IcmpPacket.h"

class TRequestTable {
public:
    enum class TAdd { Added, SequenceInFlight, Full };
    struct TEntry {
        int64_t Deadline = 0;
        TEchoSent Sent;
    };

    // ASent is the request as it left; its Sequence is the key. ADeadline is
    // on the caller's clock (nanoseconds of the monotonic clock).
    TAdd Add(const TEchoSent& ASent, int64_t ADeadline);
    // The request in flight with ASequence and its deadline, or nullptr.
    const TEntry* Find(uint16_t ASequence) const;
    void Remove(uint16_t ASequence);

    bool Empty() const noexcept { return FCount == 0; }
    size_t Size() const noexcept { return FCount; }
    // The request due first and its deadline; only when not Empty().
    const TEchoSent& Earliest() const noexcept { return FHeap[0].Sent; }
    int64_t EarliestDeadline() const noexcept { return FHeap[0].Deadline; }

private:
    void Place(size_t AAt, const TEntry& AEntry);
    void SiftUp(size_t AAt);
    void SiftDown(size_t AAt);

    std::array<TEntry, kHelperMaxInFlight> FHeap{};
    size_t FCount = 0;
    // Heap position + 1 of each sequence in flight; 0 for the others.
    std::array<uint16_t, 65536> FPositionOf{};
    static_assert(kHelperMaxInFlight <= 65535, "a heap position + 1 fits 16 bits");
};
