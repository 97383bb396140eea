// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "SendPacer.h"

#include <algorithm>

void TSendPacer::Refill(int64_t ANowNs, uint64_t AAnswers) {
    if (ANowNs > FRefilledNs) FTokens += static_cast<double>(ANowNs - FRefilledNs) * kPerSecond / 1e9;
    FTokens += static_cast<double>(AAnswers - FAnswersSeen);
    FTokens = std::min(FTokens, kBurst);
    FRefilledNs = std::max(FRefilledNs, ANowNs);
    FAnswersSeen = AAnswers;
}

bool TSendPacer::TryTake() {
    if (FTokens < 1) return false;
    FTokens -= 1;
    return true;
}

int64_t TSendPacer::WaitNs() const {
    if (FTokens >= 1) return 0;
    return static_cast<int64_t>((1 - FTokens) * 1e9 / kPerSecond) + 1;
}
