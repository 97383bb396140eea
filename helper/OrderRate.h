// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The helper's rate ceiling: a token bucket over the orders it takes from the
// channel. Each order, sent or refused, spends one token; tokens come back at
// kOrdersPerSecond, and at most kOrderBurst are saved up. So the helper sends
// at most 100 requests at once and 2000 a second over any longer time, however
// fast its channel is written: a user who may not send ICMP himself cannot
// turn it into a flood. The window paces Ping All below this.
#include <cstdint>

class TOrderRate {
public:
    static constexpr int64_t kOrdersPerSecond = 2000;
    static constexpr int64_t kOrderBurst = 100;

    // Starts with a full bucket at ANowNs (monotonic clock, nanoseconds).
    explicit TOrderRate(int64_t ANowNs) : FLastNs(ANowNs), FCreditNs(kFullNs) {}

    // Nanoseconds until an order may be taken; 0 when one may be now.
    int64_t WaitNs(int64_t ANowNs);
    // The orders that may be taken now, one token each.
    int64_t Tokens(int64_t ANowNs) { return WaitNs(ANowNs) == 0 ? FCreditNs / kCostNs : 0; }
    // Spends a token; only while Tokens gives more than 0.
    void Take() noexcept { FCreditNs -= kCostNs; }

private:
    static constexpr int64_t kCostNs = 1'000'000'000 / kOrdersPerSecond;
    static constexpr int64_t kFullNs = kOrderBurst * kCostNs;

    int64_t FLastNs;
    // Saved-up time: one order's worth per kCostNs.
    int64_t FCreditNs;
};
