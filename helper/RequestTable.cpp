// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "RequestTable.h"

#include <utility>

TRequestTable::TAdd TRequestTable::Add(const TEchoSent& ASent, int64_t ADeadline) {
    if (FPositionOf[ASent.Sequence] != 0) return TAdd::SequenceInFlight;
    if (FCount == FHeap.size()) return TAdd::Full;
    const size_t at = FCount++;
    Place(at, TEntry{ADeadline, ASent});
    SiftUp(at);
    return TAdd::Added;
}

const TRequestTable::TEntry* TRequestTable::Find(uint16_t ASequence) const {
    const uint16_t position = FPositionOf[ASequence];
    return position == 0 ? nullptr : &FHeap[position - 1u];
}

void TRequestTable::Remove(uint16_t ASequence) {
    const uint16_t position = FPositionOf[ASequence];
    if (position == 0) return;
    FPositionOf[ASequence] = 0;
    const size_t at = position - 1u;
    --FCount;
    if (at == FCount) return;
    // The last entry fills the hole and moves up or down to its place.
    Place(at, FHeap[FCount]);
    SiftUp(at);
    SiftDown(FPositionOf[FHeap[at].Sent.Sequence] - 1u);
}

void TRequestTable::Place(size_t AAt, const TEntry& AEntry) {
    FHeap[AAt] = AEntry;
    FPositionOf[AEntry.Sent.Sequence] = static_cast<uint16_t>(AAt + 1);
}

void TRequestTable::SiftUp(size_t AAt) {
    while (AAt > 0) {
        const size_t parent = (AAt - 1) / 2;
        if (FHeap[parent].Deadline <= FHeap[AAt].Deadline) return;
        const TEntry moved = FHeap[AAt];
        Place(AAt, FHeap[parent]);
        Place(parent, moved);
        AAt = parent;
    }
}

void TRequestTable::SiftDown(size_t AAt) {
    for (;;) {
        size_t first = AAt;
        for (const size_t child : {2 * AAt + 1, 2 * AAt + 2})
            if (child < FCount && FHeap[child].Deadline < FHeap[first].Deadline) first = child;
        if (first == AAt) return;
        const TEntry moved = FHeap[AAt];
        Place(AAt, FHeap[first]);
        Place(first, moved);
        AAt = first;
    }
}
